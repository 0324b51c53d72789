# Sources are compiled in batches (unity builds), so the names a source keeps to itself are seen by the
# other sources of its batch. Two sources of one target that each define a file-local name of their own
# build today only because the batching keeps them apart; adding a file moves the batch boundaries and
# breaks the build. This reads every source and fails naming each file-local name that two sources of
# one target define: everything in an unnamed namespace, and static functions and constants of a named
# namespace. Two aliases of the same entity ("using Ids = core::PropertyIds;" in both) are fine, as they
# are in one batch. The scan reads declarations by their shape, not with a compiler: it skips what it
# cannot read, so it can miss a name but does not invent one. Every target and its sources are read
# from the build's compile commands, so a new target or folder is scanned without an edit here.
import collections
import os
import re

from build_commands import ROOT, targets

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def strip_source(text):
    """The text without comments, literals and preprocessor lines, with their line breaks kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw:
            end = text.find(")" + raw.group(1) + '"', i + raw.end())
            i = n if end < 0 else end + len(raw.group(1)) + 2
            out.append('""')
            continue
        if c in "\"'":
            # A digit separator (1'000) opens no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def drop_template_heads(statement):
    while statement.startswith("template"):
        depth, k = 0, len("template")
        while k < len(statement):
            if statement[k] == "<":
                depth += 1
            elif statement[k] == ">":
                depth -= 1
                if depth == 0:
                    k += 1
                    break
            k += 1
        statement = statement[k:].strip()
    return statement


def declaration(statement):
    """(kind, name, text) of what a namespace-scope statement declares, or None."""
    s = drop_template_heads(" ".join(statement.split()))
    if not s or s.startswith(("static_assert", "extern ", "friend ", "using namespace ", "typedef ")):
        return None
    alias = re.match(r"(?:namespace|using) (\w+) = (.*)", s)
    if alias:
        return "alias", alias.group(1), alias.group(2)
    if s.startswith("using "):
        return None  # a using-declaration names something declared elsewhere
    kind = re.match(r"(?:class|struct|union|enum(?: class| struct)?) (\w+)", s)
    if kind:
        return "type", kind.group(1), s
    depth = 0
    for k, c in enumerate(s):
        if c == "<":
            depth += 1
        elif c == ">":
            depth = max(0, depth - 1)
        elif c in "(=[{" and depth == 0:
            head = s[:k].rstrip()
            if re.search(r"\boperator\b", head):
                return None
            names = IDENTIFIER.findall(head)
            if not names:
                return None
            if c == "(" and head == names[-1] and re.fullmatch(r"[A-Z][A-Z0-9_]*", head):
                return None  # a macro: TEST_F(...), INSTANTIATE_TEST_SUITE_P(...)
            return ("function" if c == "(" else "variable"), names[-1], s
    names = IDENTIFIER.findall(s)
    if names and names[-1] not in ("const", "override", "noexcept", "final"):
        return "variable", names[-1], s
    return None


def file_local_names(path):
    """(namespace, kind, name, text) of each name the source keeps to itself at namespace scope."""
    text = strip_source(open(path, encoding="utf-8").read())
    found = []
    scopes = []  # ("namespace", name), ("unnamed", "") or ("other", "")
    statement = []

    def record(words, is_definition):
        decl = declaration("".join(words))
        if not decl:
            return
        kind, name, declared = decl
        if any(scope == "unnamed" for scope, _ in scopes):
            if kind in ("function", "type") and not is_definition:
                return  # declared ahead of its definition
        else:
            head = set(IDENTIFIER.findall(re.split(r"[(=]", declared)[0]))
            if kind in ("type", "alias") or "inline" in head or "extern" in head:
                return
            if kind == "function" and "static" not in head:
                return
            if kind == "variable" and not head & {"static", "const", "constexpr"}:
                return
        namespace = "::".join(name for scope, name in scopes if scope == "namespace")
        found.append((namespace, kind, name, declared))

    for c in text:
        at_namespace_scope = all(scope != "other" for scope, _ in scopes)
        if c == "{":
            head = " ".join("".join(statement).split())
            opened = re.fullmatch(r"(?:inline )?namespace ?([\w:]*)", head)
            if at_namespace_scope and opened:
                scopes.append(("namespace", opened.group(1)) if opened.group(1) else ("unnamed", ""))
            else:
                if at_namespace_scope and head:
                    record(statement, True)
                scopes.append(("other", ""))
            statement = []
        elif c == "}":
            if scopes:
                scopes.pop()
            statement = []
        elif c == ";":
            if at_namespace_scope:
                record(statement, False)
            statement = []
        elif at_namespace_scope:
            statement.append(c)
    return found


def same_entity(aliases):
    """The alias texts name one entity: each is the longest text or a ::-suffix of it."""
    texts = [t.replace(" ", "").lstrip(":") for t in aliases]
    longest = max(texts, key=len)
    return all(t == longest or longest.endswith("::" + t) for t in texts)


def clashes(sources):
    """Each file-local name that two of the sources define, with the files."""
    uses = collections.defaultdict(list)
    for source in sources:
        for namespace, kind, name, text in file_local_names(os.path.join(ROOT, source)):
            uses[(namespace, name)].append((source, kind, text))
    found = []
    for (namespace, name), where in sorted(uses.items()):
        files = sorted({source for source, _, _ in where})
        if len(files) < 2:
            continue
        if all(kind == "alias" for _, kind, _ in where) and same_entity([text for _, _, text in where]):
            continue
        found.append(f"{namespace + '::' if namespace else ''}{name}: {', '.join(files)}")
    return found


def tree_sources():
    """Every C++ source of the source tree, leaving out build folders and hidden folders."""
    found = set()
    for folder, subfolders, files in os.walk(ROOT):
        subfolders[:] = [name for name in subfolders if not name.startswith(".")
                         and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))]
        found.update(os.path.relpath(os.path.join(folder, name), ROOT) for name in files if name.endswith(".cpp"))
    return found


def test_no_two_sources_of_a_target_define_the_same_file_local_name():
    found = [f"{name}: {clash}" for name, target in sorted(targets().items()) for clash in clashes(target.sources)]
    assert not found, "file-local names defined by two sources of one target:\n" + "\n".join(found)


def test_the_scan_reads_every_source_of_the_tree():
    read = {source for target in targets().values() for source in target.sources}
    missing = sorted(tree_sources() - read)
    assert not missing, "sources that no target of the build compiles:\n" + "\n".join(missing)


def test_the_scan_finds_the_names_that_break_a_batch(tmp_path):
    first = tmp_path / "first.cpp"
    second = tmp_path / "second.cpp"
    first.write_text("""
namespace core {
namespace {
// std::size_t blockSize(const AddressRange& range) in a comment is no definition
std::size_t blockSize(const AddressRange& range) { return 1; }
using Ids = core::PropertyIds;
using Sets = ::testing::Types<A, B>;
constexpr char TEXT[] = "namespace { int hidden; }";
} // namespace
static int counter() { return 0; }
int exported() { return 0; }
} // namespace core
""")
    second.write_text("""
namespace core {
namespace {
std::uint64_t blockSize(const AddressRange& range)
{
    return 2;
}
using Ids = PropertyIds;
using Sets = ::testing::Types<A>;
TEST(Suite, Case) {}
} // namespace
constexpr int counter = 1;
int exported();
} // namespace core
namespace {
TEST(Suite, Other) {}
}
""")
    # The aliases of one entity, the test macros, the exported function and the text are no clash.
    names = sorted(line.split(": ")[0] for line in clashes([str(first), str(second)]))
    assert names == ["core::Sets", "core::blockSize", "core::counter"]
