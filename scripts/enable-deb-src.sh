#!/usr/bin/env bash
# Lets `apt-get source` fetch from the archive this machine already installs from:
#   scripts/enable-deb-src.sh
# Every binary entry of the machine's own apt sources that serves this release (its Suites name the release's
# codename) gets a source twin, same URIs, suites, components and signing key, in a file of our own; then the
# indexes are read again. The machine's files are never edited, and no archive address comes from here: a
# machine that installs from a mirror or a snapshot fetches its sources from the same place. Needs root.
set -Eeuo pipefail

twin=/etc/apt/sources.list.d/companion-deb-src.sources
[ "$(id -u)" -eq 0 ] || { echo "enable-deb-src: needs root to write $twin" >&2; exit 1; }
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "enable-deb-src: /etc/os-release names no codename" >&2; exit 1; }

shopt -s nullglob
entries=$(python3 - "$codename" "$twin" /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
  /etc/apt/sources.list.d/*.sources <<'EOF'
import re, sys

codename, twin, paths = sys.argv[1], sys.argv[2], sys.argv[3:]

def stanzas(text):
    """deb822 paragraphs as ordered field lists; continuation lines stay with their field."""
    for block in re.split(r"\n\s*\n", text):
        fields = []
        for line in block.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and fields:
                fields[-1][1] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields.append([name.strip(), value.strip()])
        if fields:
            yield fields

def one_line_entries(text):
    """`deb[-src] [opt=value ...] URI SUITE COMPONENT...` lines as deb822 field lists."""
    for line in text.splitlines():
        match = re.match(r"(deb|deb-src)\s+(?:\[([^\]]*)\]\s+)?(.*)", line.split("#", 1)[0].strip())
        if not match:
            continue
        kind, words = match.group(1), match.group(3).split()
        options = dict(o.split("=", 1) for o in (match.group(2) or "").split() if "=" in o)
        if len(words) < 2:
            continue
        fields = [["Types", kind], ["URIs", words[0]], ["Suites", words[1]]]
        if len(words) > 2:
            fields.append(["Components", " ".join(words[2:])])
        names = {"signed-by": "Signed-By", "arch": "Architectures", "trusted": "Trusted"}
        fields += [[names[k], v] for k, v in options.items() if k in names]
        yield fields

entries = []
for path in paths:
    if path == twin:
        continue
    try:
        text = open(path, encoding="utf-8").read()
    except FileNotFoundError:
        continue
    for fields in stanzas(text) if path.endswith(".sources") else one_line_entries(text):
        values = {name.lower(): value for name, value in fields}
        if values.get("enabled", "yes").lower() != "no":
            entries.append((fields, values))

def places(values):
    return {(uri, suite) for uri in values.get("uris", "").split() for suite in values.get("suites", "").split()}

served = set().union(*(places(v) for _, v in entries if "deb-src" in v.get("types", "").split()))
out = []
for fields, values in entries:
    if "deb" not in values.get("types", "").split() or codename not in values.get("suites", "").split():
        continue
    if places(values) <= served:
        continue
    # Source indexes are not split by architecture.
    kept = [f for f in fields if f[0].lower() not in ("types", "architectures")]
    out.append("\n".join(["Types: deb-src"] + [f"{n}:{'' if v.startswith(chr(10)) else ' '}{v}" for n, v in kept]))
print("\n\n".join(out))
EOF
)
if [ -z "$entries" ]; then
  echo "enable-deb-src: no entry of the apt sources serves $codename without a source twin already" >&2
  exit 1
fi
{
  echo "# Source twins of this machine's own $codename entries, written by scripts/enable-deb-src.sh."
  echo "$entries"
} >"$twin"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq -o DPkg::Lock::Timeout=600
