// Lays out and draws a tree of about 50 nodes at 510 × 510 pixels (170 points at scale 3), and measures
// the start-up cost of the fonts and of the first text layout.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "platform/codecs/encode_png.h"
#include "platform/ui/font_registry.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/renderer.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"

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
  for (auto _ : state) benchmark::DoNotOptimize(renderPixels(layout(view, {170, 170}), 3));
}
BENCHMARK(BM_LayoutAndDraw510)->Unit(benchmark::kMillisecond);

void BM_WritePng510(benchmark::State& state) {
  auto pixels = renderPixels(layout(tree(), {170, 170}), 3);
  for (auto _ : state) benchmark::DoNotOptimize(platform::codecs::writePng(pixels, "/dev/null"));
}
BENCHMARK(BM_WritePng510)->Unit(benchmark::kMillisecond);

// Cold figures can only be taken once per process: measured before the benchmarks run.
void reportStartUp() {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  auto t0 = Clock::now();
  FontRegistry::shared();
  auto t1 = Clock::now();
  TextMeasurer& measurer = sharedPangoMeasurer();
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
  reportStartUp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
