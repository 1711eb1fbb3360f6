// What one medium widget evaluation spends in the streak calendar: the week, seven letters, seven statuses.
#include <benchmark/benchmark.h>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "streak/streak_calendar.h"

namespace {

using platform::Date;

void fixDevice() {
  platform::setDeviceSettings(
      {platform::parseISO8601("2026-03-25T12:00", "Europe/Berlin"), "Europe/Berlin", "de_DE", {}});
}

// A year of daily records, newest last, as the containing app appends them.
std::vector<streak::StreakDateModel> yearOfRecords() {
  std::vector<streak::StreakDateModel> records;
  const Date first = platform::parseISO8601("2025-03-25T20:00", "Europe/Berlin").value();
  for (int day = 0; day < 365; ++day)
    records.push_back({first.addingTimeInterval(day * 86400.0), day % 10 == 0});
  return records;
}

void BM_CurrentWeekDates(benchmark::State& state) {
  fixDevice();
  for (auto _ : state) benchmark::DoNotOptimize(streak::currentWeekDates(platform::Calendar::current()));
}
BENCHMARK(BM_CurrentWeekDates);

void BM_WeekdayInitial(benchmark::State& state) {
  fixDevice();
  const Date day = Date::now();
  for (auto _ : state) benchmark::DoNotOptimize(streak::weekdayInitial(day));
}
BENCHMARK(BM_WeekdayInitial);

void BM_IsSameDay(benchmark::State& state) {
  fixDevice();
  const Date day = Date::now();
  for (auto _ : state) benchmark::DoNotOptimize(streak::isSameDay(day, day.addingTimeInterval(3600)));
}
BENCHMARK(BM_IsSameDay);

// The week's seven days against a year of records; the early days of the week match late in the list.
void BM_StreakStatusOfAWeek(benchmark::State& state) {
  fixDevice();
  const std::vector<streak::StreakDateModel> records = yearOfRecords();
  const std::vector<Date> week = streak::currentWeekDates(platform::Calendar::current());
  for (auto _ : state) {
    for (Date day : week) benchmark::DoNotOptimize(streak::streakStatus(day, records));
  }
}
BENCHMARK(BM_StreakStatusOfAWeek);

}  // namespace

BENCHMARK_MAIN();
