#!/usr/bin/env bash
# A large String Catalog beside the shipped one: the small widget drawn in German and in English from a bundle
# whose catalogue is the shipped one plus generated keys up to 2.5 MB in 40 languages (plain units, plurals,
# device variations and substitutions, as large apps ship them), paired with the same bundle holding the
# shipped catalogue; median wall time and peak RSS of both and their ratio (bench/paired_runs.py).
#   bench/large_catalogue.sh [BUILD_DIR] [RUNS]      (default build/release, 21 runs)
# The catalogue is read a language at a time, so the large one should cost at most 1.2x the shipped one.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../build/release}" && pwd)
runs=${2:-21}
host="$build_dir/widget-host"
[ -x "$host" ] || { echo "large_catalogue: $host not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for bundle in shipped large; do
  mkdir -p "$work/$bundle"
  cp -r "$here/../resources/Assets" "$here/../resources/Fonts" "$work/$bundle/"
done
cp "$here/../resources/Localizable.xcstrings" "$work/shipped/"
python3 - "$here/../resources/Localizable.xcstrings" "$work/large/Localizable.xcstrings" <<'PY'
import json, sys
catalogue = json.load(open(sys.argv[1]))
languages = ["ar", "bg", "ca", "cs", "da", "de", "el", "es", "es-419", "fi", "fr", "fr-CA", "he", "hi", "hr",
             "hu", "id", "it", "ja", "ko", "ms", "nb", "nl", "pl", "pt-BR", "pt-PT", "ro", "ru", "sk", "sv",
             "th", "tr", "uk", "vi", "zh-Hans", "zh-Hant", "zh-HK", "fa", "ta", "ur"]
unit = lambda text: {"stringUnit": {"state": "translated", "value": text}}
def entry(n, language):
    shape = n % 4
    if shape == 0:
        return unit(f"Setting {n} in {language}: turn it on to see more of your lessons")
    if shape == 1:
        return {"variations": {"plural": {"one": unit(f"%lld lesson left ({language} {n})"),
                                          "other": unit(f"%lld lessons left ({language} {n})")}}}
    if shape == 2:
        return {"variations": {"device": {"iphone": unit(f"Tap to open {n} ({language})"),
                                          "other": unit(f"Click to open {n} ({language})")}}}
    return {"stringUnit": {"state": "translated", "value": "%#@lessons@ in %#@days@"},
            "substitutions": {
                "lessons": {"argNum": 1, "formatSpecifier": "lld", "variations": {"plural": {
                    "one": unit(f"%arg lesson {n}"), "other": unit(f"%arg lessons {n}")}}},
                "days": {"argNum": 2, "formatSpecifier": "lld", "variations": {"plural": {
                    "one": unit("%arg day"), "other": unit("%arg days")}}}}}
n = 0
while len(json.dumps(catalogue, indent=2, ensure_ascii=False).encode()) < 2_500_000:
    for _ in range(50):
        catalogue["strings"][f"generated.key.{n}"] = {
            "extractionState": "manual",
            "localizations": {language: entry(n, language) for language in languages}}
        n += 1
# Xcode writes " : " between a key and its value.
text = json.dumps(catalogue, indent=2, ensure_ascii=False, separators=(",", " : "))
open(sys.argv[2], "w").write(text)
print(f"large catalogue: {len(text.encode()) / 1e6:.2f} MB, {len(catalogue['strings'])} keys, "
      f"{len(languages)} languages", file=sys.stderr)
PY

device="--now 2026-03-25T12:00 --time-zone Europe/Berlin --store $work/none.sqlite3"
render="$host render DayStreakWidget --family small $device --out $work/small.png"
tab=$'\t'
{
  for locale in de_DE en_US; do
    echo "render small $locale, 2.5 MB catalogue${tab}$render --locale $locale --resources $work/large${tab}shipped catalogue${tab}$render --locale $locale --resources $work/shipped"
  done
} | python3 "$here/paired_runs.py" "$runs"
