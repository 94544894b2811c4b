#!/usr/bin/env python3
"""Include cycles among the components of a source folder.

Reads the `#include "..."` lines of every .h and .cpp file below a folder (src/server unless told),
groups the files into components (a .h and a .cpp with the same path minus the extension are one
component), builds the graph of the components' includes and prints its strongly connected
components of more than one member, largest first, with their size and members, then the size of
the largest (1 when there is no cycle).

Includes are resolved against the src folder above the named one (the project's include root,
`#include "server/Engine/ServerData.h"`), then against the including file's own folder; includes
that lead outside the named folder are not part of the graph.

    tools/include_cycles.py [FOLDER] [--max N] [--quiet]

With --max N the exit status is 1 when the largest cycle has more than N components.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inl")


def include_root(folder):
    """The folder the project's include paths start from: the `src` folder at or above `folder`."""
    path = os.path.abspath(folder)
    probe = path
    while True:
        if os.path.basename(probe) == "src":
            return probe
        parent = os.path.dirname(probe)
        if parent == probe:
            return os.path.dirname(path)
        probe = parent


def component_of(path):
    return os.path.splitext(path)[0]


def read_graph(folder):
    folder = os.path.abspath(folder)
    root = include_root(folder)
    files = []
    for directory, _, names in os.walk(folder):
        for name in names:
            if name.endswith(SOURCE_ENDINGS):
                files.append(os.path.join(directory, name))
    known = set(files)
    graph = {}
    for path in sorted(files):
        node = component_of(os.path.relpath(path, root))
        edges = graph.setdefault(node, set())
        with open(path, encoding="utf-8", errors="replace") as source:
            for line in source:
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                for candidate in (os.path.join(root, name), os.path.join(os.path.dirname(path), name)):
                    candidate = os.path.normpath(candidate)
                    if candidate in known:
                        target = component_of(os.path.relpath(candidate, root))
                        if target != node:
                            edges.add(target)
                        break
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm, iterative: the graph's strongly connected components."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    result = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                result.append(sorted(members))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", nargs="?", default="src/server")
    parser.add_argument("--max", type=int, default=None, help="fail when the largest cycle has more components")
    parser.add_argument("--quiet", action="store_true", help="print only the size of the largest cycle")
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        print(f"no folder {args.folder}", file=sys.stderr)
        return 2
    graph = read_graph(args.folder)
    cycles = sorted((c for c in strongly_connected(graph) if len(c) > 1), key=lambda c: (-len(c), c))
    largest = len(cycles[0]) if cycles else 1
    if not args.quiet:
        print(f"{len(graph)} components, {len(cycles)} include cycles")
        for number, members in enumerate(cycles, 1):
            print(f"cycle {number}: {len(members)} components")
            for member in members:
                print(f"    {member}")
    print(f"largest include cycle: {largest} components")
    if args.max is not None and largest > args.max:
        print(f"the largest include cycle has more than {args.max} components", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
