#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/notifications/attachment_store.h"
#include "platform/notifications/notification_attachment.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::URL;
using platform::notifications::NotificationAttachment;
using platform::notifications::NotificationError;
using Code = platform::notifications::NotificationErrorCode;
namespace mf = media_fixtures;

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

platform::Result<NotificationAttachment, NotificationError> attach(const std::filesystem::path& path) {
  return NotificationAttachment::attachmentWithIdentifier("", URL::fileURLWithPath(path.string()));
}

std::string outcome(const platform::Result<NotificationAttachment, NotificationError>& result) {
  if (result) return result->type();
  return "error " + std::to_string(static_cast<int>(result.error().code));
}

TEST(NotificationAttachment, TypeComesFromTheExtensionAndContentMustMatchIt) {
  struct Case {
    const char* name;
    std::string content;
    const char* expected;
  };
  const Case cases[] = {
      {"a.png", mf::png(), "public.png"},
      {"a.PNG", mf::png(), "public.png"},
      {"a.jpg", mf::jpeg(), "public.jpeg"},
      {"a.jpeg", mf::jpeg(), "public.jpeg"},
      {"a.gif", mf::gif(), "com.compuserve.gif"},
      {"a.mp3", mf::mp3(), "public.mp3"},
      {"b.mp3", mf::mp3Frame(), "public.mp3"},
      {"a.wav", mf::wave(), "com.microsoft.waveform-audio"},
      {"a.aiff", mf::aiff(), "public.aiff-audio"},
      {"a.m4a", mf::m4a(), "public.mpeg-4-audio"},
      {"a.mp4", mf::mp4(), "public.mpeg-4"},
      {"a.mpg", mf::mpeg(), "public.mpeg"},
      {"a.m2v", mf::m2v(), "public.mpeg-2-video"},
      {"a.avi", mf::avi(), "public.avi"},
      {"X.tmp.png", mf::png(), "public.png"},  // only the last extension counts
      // Content of another type, or no media at all.
      {"c.png", mf::jpeg(), "error 105"},
      {"c.jpg", "<html>Not Found</html>", "error 105"},
      {"c.wav", mf::avi(), "error 105"},
      {"c.avi", mf::wave(), "error 105"},
      {"c.mp4", mf::png(), "error 105"},
      {"c.mp3", "ID", "error 105"},
      // An image whose header cannot be read is corrupt, whatever its first bytes promise.
      {"sig.png", mf::png().substr(0, 8), "error 105"},
      {"cut.png", mf::pngHeader().substr(0, 20), "error 105"},
      {"sig.jpg", mf::jpeg().substr(0, 4), "error 105"},
      {"sig.gif", "GIF89a", "error 105"},
      // Types the platform does not take.
      {"d.txt", "hello", "error 101"},
      {"d.webp", "RIFF\x10\0\0\0WEBPVP8 ", "error 101"},
      {"noextension", mf::png(), "error 101"},
      {"d.png.exe", mf::png(), "error 101"},
      // An empty file.
      {"e.png", "", "error 102"},
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(attach(writeFile(dir / c.name, c.content))), c.expected) << c.name;
  }
}

TEST(NotificationAttachment, SizeLimitsPerKind) {
  // Sparse files: the size is what counts, and the check reads only the first bytes.
  struct Case {
    const char* name;
    std::string head;
    std::uintmax_t size;
    const char* expected;
  };
  constexpr std::uintmax_t kMegabyte = 1024 * 1024;
  const Case cases[] = {
      {"image.png", mf::png(), 10 * kMegabyte, "public.png"},
      {"image.gif", mf::gif(), 10 * kMegabyte + 1, "error 102"},
      {"audio.mp3", mf::mp3(), 5 * kMegabyte, "public.mp3"},
      {"audio.wav", mf::wave(), 5 * kMegabyte + 1, "error 102"},
      {"movie.mp4", mf::mp4(), 50 * kMegabyte, "public.mpeg-4"},
      {"movie.avi", mf::avi(), 50 * kMegabyte + 1, "error 102"},
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    const auto path = writeFile(dir / c.name, c.head);
    std::filesystem::resize_file(path, c.size);
    EXPECT_EQ(outcome(attach(path)), c.expected) << c.name;
  }
  EXPECT_EQ(NotificationAttachment::maximumFileSize("PNG"), 10 * kMegabyte);
  EXPECT_EQ(NotificationAttachment::maximumFileSize("m4a"), 5 * kMegabyte);
  EXPECT_EQ(NotificationAttachment::maximumFileSize("mpeg"), 50 * kMegabyte);
  EXPECT_EQ(NotificationAttachment::maximumFileSize("txt"), std::nullopt);
}

TEST(NotificationAttachment, OnlyReadableLocalRegularFiles) {
  testing_support::TempDir dir;
  EXPECT_EQ(outcome(attach(dir / "missing.png")), "error 100");
  std::filesystem::create_directory(dir / "folder.png");
  EXPECT_EQ(outcome(attach(dir / "folder.png")), "error 100");
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  EXPECT_EQ(outcome(attach(dir / "pipe.png")), "error 100");  // and it returns: no blocking open
  auto remote =
      NotificationAttachment::attachmentWithIdentifier("", *URL::fromString("https://127.0.0.1/a.png"));
  EXPECT_EQ(outcome(remote), "error 100");
}

TEST(NotificationAttachment, EmptyIdentifierGetsAUniqueOne) {
  testing_support::TempDir dir;
  const auto path = writeFile(dir / "a.png", mf::png());
  auto first = attach(path).value();
  auto second = attach(path).value();
  EXPECT_EQ(first.identifier().size(), 36u);
  EXPECT_NE(first.identifier(), second.identifier());
  auto named = NotificationAttachment::attachmentWithIdentifier("cover", URL::fileURLWithPath(path.string()));
  EXPECT_EQ(named.value().identifier(), "cover");
  EXPECT_EQ(first.url().path(), path.string());
}

// A download checked as a regular file and swapped for a link before it is staged: the link is not
// followed, so the file it points to is neither copied into the store nor removed.
TEST(AttachmentStore, StagingRefusesALinkPlantedAtTheSourcesPlace) {
  testing_support::TempDir dir;
  auto store = platform::notifications::AttachmentStore::open(dir / "store");
  ASSERT_TRUE(store) << store.error();
  const auto secret = writeFile(dir / "secret.png", mf::png());
  std::filesystem::create_symlink(secret, dir / "download.png");
  const auto staged = store->stage(dir / "download.png", "a.png");
  EXPECT_FALSE(staged);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "download.png"));
  EXPECT_EQ(testing_support::readFile(secret), mf::png());
  EXPECT_TRUE(std::filesystem::is_empty(dir / "store"));
}

}  // namespace
