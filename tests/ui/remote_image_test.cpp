#include "platform/ui/remote_image.h"

#include <gtest/gtest.h>

#include "platform/codecs/encode_png.h"
#include "tests/support/http_server.h"

namespace platform::ui {
namespace {

std::string pngOf(int side) {
  codecs::DecodedImage image;
  image.width = side;
  image.height = side;
  image.pixels.assign(static_cast<std::size_t>(side * side), 0xFF336699);
  const auto bytes = codecs::encodePng(image);
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

TEST(RemoteImageCacheTest, KeepsDecodedImagesWithinItsBytesAndNoneByDefault) {
  testing_support::HttpServer server;
  server.route("/a.png", testing_support::HttpResponse::ok(pngOf(4), "image/png"));
  server.route("/b.png", testing_support::HttpResponse::ok(pngOf(4), "image/png"));
  const auto a = *URL::fromString(server.url("/a.png"));
  const auto b = *URL::fromString(server.url("/b.png"));

  ASSERT_TRUE(loadRemoteImage(a, {}));
  ASSERT_TRUE(loadRemoteImage(a, {}));
  EXPECT_EQ(server.hits("/a.png"), 2);  // no cache unless a host asks for one

  setRemoteImageCacheBytes(4 * 4 * 4);  // room for one 4×4 image
  ASSERT_TRUE(loadRemoteImage(a, {}));
  EXPECT_EQ(loadRemoteImage(a, {}).value()->width, 4);
  EXPECT_EQ(server.hits("/a.png"), 3);
  ASSERT_TRUE(loadRemoteImage(b, {}));  // takes the room: a leaves
  ASSERT_TRUE(loadRemoteImage(a, {}));
  EXPECT_EQ(server.hits("/a.png"), 4);
  // Other limits are another entry: a cover too large for them must not come from the cache.
  const auto tooLarge = loadRemoteImage(a, {.maxPixels = 4});
  ASSERT_FALSE(tooLarge);
  EXPECT_EQ(
      tooLarge.error(),
      "decoder: no PNG, JPEG, WebP or GIF image of at most 4 pixels and 32767 a side, decoded within 100 ms");
  setRemoteImageCacheBytes(0);
}

// The caller is told why, and a host that learns of it only after drawing a whole view gets the same words
// once.
TEST(RemoteImageTest, ARefusalSaysWhyToTheCallerAndOnceToTheHost) {
  testing_support::HttpServer server;
  server.route("/text.png", testing_support::HttpResponse::ok("not a picture", "image/png"));
  (void)takeRemoteImageRefusal();
  const auto refused = loadRemoteImage(*URL::fromString(server.url("/text.png")), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      "decoder: no PNG, JPEG, WebP or GIF image of at most 1048576 pixels and 32767 a side, decoded within "
      "100 ms");
  EXPECT_EQ(takeRemoteImageRefusal(), refused.error());
  EXPECT_EQ(takeRemoteImageRefusal(), "");
}

}  // namespace
}  // namespace platform::ui
