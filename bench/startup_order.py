"""The functions of our programs named in callgrind profiles, each once, in the order of the profiles given.

Reads callgrind's output format: `ob=`/`fn=` open a cost block of an object and a function, `cob=`/`cfn=`
name a call's target; a name is written once after its number, "(12) name", and by the number alone later.
"""
import re
import sys

PROGRAMS = re.compile(r"/(widget-host(-timeline|-draw|-serve)?|push-media-service|app-defaults)$")
NAMED = re.compile(r"^c?(ob|fn)=\((\d+)\)(?: (.*))?$")


def functions(path):
    names = {"ob": {}, "fn": {}}
    current_object = None
    for line in open(path, errors="replace"):
        match = NAMED.match(line.rstrip("\n"))
        if not match:
            continue
        kind, number, name = match.groups()
        if name:
            names[kind][number] = name
        if line.startswith("ob="):
            current_object = names["ob"].get(number)
        elif line.startswith("fn="):
            function = names["fn"].get(number)
            # Addresses stand for functions without a symbol (none of ours: the programs are not stripped).
            if current_object and PROGRAMS.search(current_object) and function and not function.startswith("0x"):
                yield function


def main(paths):
    seen = set()
    for path in sorted(paths):
        for function in functions(path):
            if function not in seen:
                seen.add(function)
                print(function)


if __name__ == "__main__":
    main(sys.argv[1:])
