// Lays out and draws a tree of about 50 nodes at 510 × 510 pixels (170 points at scale 3), measures the
// start-up cost of the fonts and of the first text layout, and how layout grows with a long one-line title
// and with nested stacks.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/codecs/encode_png.h"
#include "platform/drawing/default_text_measurer.h"
#include "platform/drawing/font_registry.h"
#include "platform/drawing/pango_text.h"
#include "platform/drawing/renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "platform/ui/text_measurer.h"

namespace {

using namespace platform::ui;

View dayCell(int day) {
  return ZStack({Capsule().fill(Color::white().withOpacity(0.15)),
                 Capsule().stroke(day == 3 ? Color::white() : Color::clear(), 2)})
      .overlay(VStack(HorizontalAlignment::center, 0,
                      {Text::verbatim(std::string(1, "MTWTFSS"[day]))
                           .font(Font::custom("GothamSSm-Medium", 11))
                           .foregroundColor(Color::white())
                           .frame({.maxHeight = infinity, .alignment = Alignment::top}),
                       Rectangle()
                           .opacity(0)
                           .overlay(Rectangle().fill(Color::white()).frame(8, 1))
                           .frame({.maxHeight = infinity, .alignment = Alignment::bottom})})
                   .padding(Edge::top, 6)
                   .padding(Edge::bottom, 6))
      .frame(28, 53)
      .frame({.maxWidth = infinity});
}

View tree() {
  std::vector<int> days{0, 1, 2, 3, 4, 5, 6};
  return VStack(HorizontalAlignment::center, 0,
                {
                    HStack(VerticalAlignment::top, 0,
                           {
                               VStack(HorizontalAlignment::leading, std::nullopt,
                                      {Text("Your Streak"),
                                       Text("%lld Days", 12).font(Font::custom("GothamSSm-Bold", 24))})
                                   .font(Font::custom("GothamSSm-Medium", 18))
                                   .foregroundColor(Color::white())
                                   .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                                   .padding(Edge::leading, 6),
                               Image("NovaluLogoSmall")
                                   .resizable()
                                   .aspectRatio(std::nullopt, ContentMode::fit)
                                   .frame(32, 32)
                                   .clipShape(RoundedRectangle(4)),
                           }),
                    HStack(VerticalAlignment::center, 0,
                           {ForEach(
                               days, [](int d) { return d; }, dayCell)})
                        .frame({.maxHeight = infinity})
                        .padding(Edge::top, 12),
                })
      .padding(16)
      .background(Color::sRGB(0.43, 0.72, 0.45));
}

void BM_LayoutTree(benchmark::State& state) {
  View view = tree();
  for (auto _ : state) benchmark::DoNotOptimize(layout(view, {170, 170}));
}
BENCHMARK(BM_LayoutTree)->Unit(benchmark::kMicrosecond);

void BM_LayoutAndDraw510(benchmark::State& state) {
  View view = tree();
  for (auto _ : state) benchmark::DoNotOptimize(platform::drawing::renderPixels(layout(view, {170, 170}), 3));
}
BENCHMARK(BM_LayoutAndDraw510)->Unit(benchmark::kMillisecond);

void BM_WritePng510(benchmark::State& state) {
  auto pixels = platform::drawing::renderPixels(layout(tree(), {170, 170}), 3);
  // A real file in a private folder: the writer replaces its target as an editor saves, which a device
  // such as /dev/null refuses, so writing there would time the refusal.
  char folder[] = "/tmp/ui-bench-XXXXXX";
  if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
  const std::string target = std::string(folder) + "/widget.png";
  for (auto _ : state) {
    if (auto written = platform::codecs::writePng(pixels, target); !written) {
      state.SkipWithError(written.error().c_str());
      break;
    }
  }
  std::remove(target.c_str());
  rmdir(folder);
}
BENCHMARK(BM_WritePng510)->Unit(benchmark::kMillisecond);

// The same opaque picture through the banded writer, with and without its alpha channel.
void BM_PngWriter510(benchmark::State& state) {
  using platform::codecs::PngWriter;
  auto pixels = platform::drawing::renderPixels(layout(tree(), {170, 170}), 3);
  const auto channels = state.range(0) ? PngWriter::Channels::rgba : PngWriter::Channels::rgb;
  for (auto _ : state) {
    PngWriter writer(pixels.width, pixels.height, channels);
    writer.writeRows(pixels.pixels.data(), pixels.height);
    benchmark::DoNotOptimize(writer.finish());
  }
}
BENCHMARK(BM_PngWriter510)->ArgName("alpha")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The lock screen's title row: a cover beside a one-line title that takes the rest of the width, over a
// second line of text, laid out at the lock screen's size with real (Pango) metrics.
View titleRow(const std::string& title) {
  return VStack(HorizontalAlignment::center, 36,
                {HStack(VerticalAlignment::center, 8,
                        {Rectangle().frame(26, 39),
                         Text::verbatim(title)
                             .lineLimit(1)
                             .font(Font::custom("GothamSSm-Book", 12))
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})})
                     .padding(Edge::trailing, 24),
                 Text("Finish your lesson").font(Font::custom("GothamSSm-Medium", 24))})
      .padding(16);
}

// A title of `bytes` bytes: letters without a space (kind 0) or five-letter words (kind 1).
std::string longTitle(int kind, int bytes) {
  std::string title;
  while (static_cast<int>(title.size()) < bytes) {
    title += static_cast<char>('a' + title.size() % 26);
    if (kind == 1 && title.size() % 6 == 5) title += ' ';
  }
  return title;
}

// Every iteration lays out a title no earlier one had (its first letters count the iterations), so nothing
// is reused from the measurer's caches: the cost of a first render of the entry, fonts already loaded.
void BM_LongTitle(benchmark::State& state) {
  const std::string title = longTitle(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  long iteration = 0;
  for (auto _ : state) {
    std::string unique = title;
    for (long n = iteration++, i = 0; n > 0; n /= 26, ++i)
      unique[static_cast<std::size_t>(i)] = static_cast<char>('a' + n % 26);
    benchmark::DoNotOptimize(layout(titleRow(unique), {364, 160}));
  }
}
BENCHMARK(BM_LongTitle)
    ->ArgNames({"words", "bytes"})
    ->ArgsProduct({{0}, {100, 1000, 2000, 3000, 4000}})
    ->Args({1, 4000})
    ->Unit(benchmark::kMillisecond);

// Counts the line breaks layout asks for, over fake metrics (the depth table is about the tree, not Pango).
class CountingMeasurer final : public FixedAdvanceTextMeasurer {
 public:
  std::vector<LineRange> breakLines(std::string_view text, const std::string& face, double size,
                                    std::optional<double> maxWidth) override {
    ++breaks;
    return FixedAdvanceTextMeasurer::breakLines(text, face, size, maxWidth);
  }
  long breaks = 0;
};

// Stacks nested `depth` deep, alternating the axis, each holding two copies of the next level: 2^depth
// texts.
View nestedStacks(int depth) {
  if (depth == 0) return Text::verbatim("leaf text");
  std::vector<View> children{nestedStacks(depth - 1), nestedStacks(depth - 1)};
  return depth % 2 ? VStack(std::move(children)) : HStack(std::move(children));
}

void BM_NestedStacks(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  View view = nestedStacks(depth);
  auto measurer = std::make_shared<CountingMeasurer>();
  EnvironmentValues env;
  env.textMeasurer = measurer;
  for (auto _ : state) benchmark::DoNotOptimize(layout(view, {300, 300}, env));
  state.counters["breaksPerLeaf"] =
      static_cast<double>(measurer->breaks) / static_cast<double>(state.iterations() * (1 << depth));
}
BENCHMARK(BM_NestedStacks)->ArgName("depth")->DenseRange(2, 8, 2)->Unit(benchmark::kMicrosecond);

// Cold figures can only be taken once per process: measured before the benchmarks run.
void reportStartUp() {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  auto t0 = Clock::now();
  platform::drawing::FontRegistry::shared();
  auto t1 = Clock::now();
  TextMeasurer& measurer = platform::drawing::sharedPangoMeasurer();
  layout(Text("Your Streak").font(Font::custom("GothamSSm-Medium", 18)), {170, 170});
  auto t2 = Clock::now();
  layout(Text("Days").font(Font::custom("GothamSSm-Bold", 14)), {170, 170});
  auto t3 = Clock::now();
  (void)measurer;
  std::printf(
      "start-up: font registry %.2f ms, first text layout %.2f ms (cold), next text in a new face %.2f ms\n",
      ms(t1 - t0), ms(t2 - t1), ms(t3 - t2));
}

}  // namespace

int main(int argc, char** argv) {
  platform::drawing::installPangoTextMeasurer();
  reportStartUp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
