#!/usr/bin/env python3
"""Every function and static data member that a library's headers declare is defined by the library itself
or by a library it declares as a dependency, so that a header promises only what linking against the library
and its declared dependencies gives.

Reads the libraries from the manifest the build writes (tests/definitions/CMakeLists.txt: folder, archive,
declared dependencies, include folders, definitions), parses each library's headers together with libclang as the library's own files are
compiled, and looks up each declaration's mangled name among the symbols that the archives of the library and
of its declared dependencies (and theirs) define. Inline functions, templates, pure virtual, defaulted and
deleted functions need no definition in an archive and are not asked for one.

usage: header_definitions.py MANIFEST [LIBRARY ...]   (no library: all of the manifest's)
"""

import concurrent.futures
import os
import subprocess
import sys
from dataclasses import dataclass, field

import clang.cindex as ci

K = ci.CursorKind
FUNCTIONS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION}
CLASSES = {K.STRUCT_DECL, K.CLASS_DECL, K.UNION_DECL}
SCOPES = CLASSES | {K.NAMESPACE, K.LINKAGE_SPEC}
# A constructor or destructor is emitted in several variants (complete, base); any one shows it is defined.
STRUCTOR_VARIANTS = [("C1E", "C2E"), ("C2E", "C1E"), ("D1E", "D2E"), ("D2E", "D1E")]


@dataclass
class Library:
    name: str
    folder: str = ""
    archive: str = ""
    depends: list = field(default_factory=list)
    program_header: list = field(default_factory=list)
    include: list = field(default_factory=list)
    define: list = field(default_factory=list)


def read_manifest(path):
    libraries, current, implicit, source = {}, None, set(), ""
    with open(path, encoding="utf-8") as manifest:
        for line in manifest:
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "implicit":
                implicit.add(value)
            elif key == "source":
                source = value
            elif key == "include" and (value in implicit or value in current.include):
                pass
            elif key == "library":
                current = libraries.setdefault(value, Library(value))
            elif key in ("folder", "archive"):
                setattr(current, key, value)
            elif key in ("depends", "program_header", "include", "define") and value:
                getattr(current, key).append(value)
    return libraries, source


def reachable(name, libraries):
    """The library and what it declares, and what those declare, in the order met."""
    seen, stack = [], [name]
    while stack:
        current = stack.pop()
        if current in seen or current not in libraries:
            continue
        seen.append(current)
        stack.extend(reversed(libraries[current].depends))
    return seen


def defined_symbols(archive):
    listing = subprocess.run(["nm", "--defined-only", "--extern-only", "--format=just-symbols", archive],
                             check=True, capture_output=True, text=True).stdout
    return {line for line in listing.splitlines() if line and not line.endswith(":")}


def headers_of(library, folders):
    """The library's headers: its folder's, less its programs' and those of a library in a folder inside it."""
    others = [f + os.sep for f in folders if f != library.folder and f.startswith(library.folder + os.sep)]
    found = []
    for root, _, files in os.walk(library.folder):
        if any((root + os.sep).startswith(other) for other in others):
            continue
        found += [os.path.join(root, f) for f in files
                  if f.endswith(".h") and os.path.join(root, f) not in library.program_header]
    return sorted(found)


def qualified_name(cursor):
    parts = []
    while cursor is not None and cursor.kind != K.TRANSLATION_UNIT:
        parts.append(cursor.displayname or "(anonymous)")
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def defaulted_or_deleted(function):
    """`= default` or `= delete`, which libclang 14 does not tell apart from a declaration."""
    spelled = [token.spelling for token in function.get_tokens()][-2:]
    return spelled in (["=", "default"], ["=", "delete"])


def needs_definition(cursor):
    """A declaration that only a definition in some object file satisfies."""
    if cursor.linkage != ci.LinkageKind.EXTERNAL or cursor.is_definition():
        return False
    if cursor.get_definition() is not None:  # defined in a header: inline
        return False
    if cursor.kind in FUNCTIONS:
        return not cursor.is_pure_virtual_method()
    if cursor.kind == K.VAR_DECL:  # a static data member or an extern variable
        return cursor.semantic_parent.kind in CLASSES or cursor.storage_class == ci.StorageClass.EXTERN
    return False


def declarations(cursor, inside):
    """The declarations that need a definition among the children of `cursor` written in files `inside` holds."""
    for child in cursor.get_children():
        where = child.location.file
        if where is None or not inside(where.name):
            continue
        if child.kind in SCOPES:
            if not (child.kind == K.NAMESPACE and child.spelling == ""):  # an anonymous namespace: internal
                yield from declarations(child, inside)
        elif child.kind in FUNCTIONS or child.kind == K.VAR_DECL:
            if needs_definition(child):
                yield child


def problems_of(library, libraries, folders, symbols, source):
    headers = headers_of(library, folders)
    if not headers:
        return []
    umbrella = os.path.join(library.folder, "__declared_definitions__.cpp")
    text = "".join(f'#include "{h}"\n' for h in headers)
    args = ["-x", "c++", "-std=c++20"] + [f"-I{d}" for d in library.include] + [f"-D{d}" for d in library.define]
    unit = ci.Index.create().parse(umbrella, args, unsaved_files=[(umbrella, text)])
    problems = [f"{os.path.relpath(d.location.file.name, source)}:{d.location.line}: {d.spelling}"
                for d in unit.diagnostics if d.severity >= ci.Diagnostic.Error and d.location.file]
    if problems or any(d.severity >= ci.Diagnostic.Error for d in unit.diagnostics):
        return problems + [f"{library.name}: its headers do not compile with its own include folders and "
                           "definitions (a header only its folder's programs include is one of PROGRAM_HEADERS)"]

    linked = reachable(library.name, libraries)
    available = set().union(*(symbols[name] for name in linked))
    inside = lambda path: path.startswith(library.folder + os.sep)
    seen = set()
    for declaration in declarations(unit.cursor, inside):
        mangled = declaration.mangled_name
        if mangled in seen:
            continue
        seen.add(mangled)
        names = {mangled} | {mangled.replace(a, b, 1) for a, b in STRUCTOR_VARIANTS if a in mangled}
        if names & available or (declaration.kind in FUNCTIONS and defaulted_or_deleted(declaration)):
            continue
        where = os.path.relpath(declaration.location.file.name, source)
        problems.append(f"{where}:{declaration.location.line}: {qualified_name(declaration)} ({mangled}) is "
                        f"declared, but neither {library.name} nor what it depends on "
                        f"({', '.join(linked[1:]) or 'nothing'}) defines it")
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    libraries, source = read_manifest(argv[1])
    chosen = argv[2:] or list(libraries)
    unknown = [name for name in chosen if name not in libraries]
    if unknown:
        print(f"header_definitions: no library {', '.join(unknown)} in {argv[1]}", file=sys.stderr)
        return 2
    needed = {name for chosen_name in chosen for name in reachable(chosen_name, libraries)}
    folders = [library.folder for library in libraries.values()]
    workers = os.cpu_count() or 2
    missing = [libraries[name].archive for name in needed if not os.path.isfile(libraries[name].archive)]
    if missing:
        print(f"header_definitions: build the libraries first ({', '.join(missing)} not found)", file=sys.stderr)
        return 2
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        symbols = dict(zip(needed, pool.map(lambda n: defined_symbols(libraries[n].archive), needed)))
        results = list(pool.map(lambda n: problems_of(libraries[n], libraries, folders, symbols, source), chosen))
    problems = [line for result in results for line in result]
    for line in problems:
        print(line)
    print(f"header_definitions: {len(chosen)} libraries, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
