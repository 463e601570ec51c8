"""What the installed headers of a library declare, read without a compiler.

A library's face is its installed headers (<Library>.headers): every class
they define is public and exported whole (its members, its vtable and type
information), and so is every namespace-scope function and variable they
declare with the export macro; nothing else leaves the library. Shared by
scripts/face-headers, which writes the linker map of a library from its
headers, and scripts/check-faces, which checks the built libraries'
symbol tables against them.

The reading is a scan of tokens with a stack of scopes: it sees the classes
a header defines, with the namespaces and classes around them, and the
namespace-scope declarations carrying an export macro. Member signatures
are not read: a class is public whole.
"""
import glob
import os
import re
import subprocess

IDENT = r"[A-Za-z_]\w*"
IDENT_ONLY = re.compile(IDENT + "$")
# The export macros that scripts/apply-export-macros puts on declarations.
EXPORT_MACRO = re.compile(r"^[A-Z][A-Z0-9]*_API$")
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*[A-Z0-9]$")
TOKEN = re.compile(r"%s|::|\S" % IDENT)
CLASS_KEYS = ("class", "struct", "union")


def strip_code(text):
    """TEXT without comments, literals' contents and preprocessor lines."""
    out, i, n = [], 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                i += 2 if text.startswith("\\\n", i) else 1
            continue
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == "R" else None
        if raw:
            end = text.find(")" + raw.group(1) + '"', i)
            i = n if end < 0 else end + len(raw.group(1)) + 2
            out.append('""')
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            line_start = False
            continue
        if c == "\n":
            line_start = True
        elif not c.isspace():
            line_start = False
        out.append(c)
        i += 1
    return "".join(out)


def without_attributes(tokens):
    """TOKENS without [[...]] attributes and alignas(...)."""
    out, k = [], 0
    while k < len(tokens):
        if tokens[k] == "[" and k + 1 < len(tokens) and tokens[k + 1] == "[":
            end = k + 2
            while end + 1 < len(tokens) and not (tokens[end] == "]" and tokens[end + 1] == "]"):
                end += 1
            k = end + 2
            continue
        out.append(tokens[k])
        k += 1
    return out


class Scope:
    def __init__(self, kind, name=None, parent=None, template=False):
        self.kind, self.name, self.parent, self.template = kind, name, parent, template

    def chain(self):
        scope = self
        while scope is not None:
            yield scope
            scope = scope.parent

    def qualified(self):
        return tuple(reversed([s.name for s in self.chain() if s.name]))

    def hidden(self):
        """Whether names declared here are invisible outside the header: an
        anonymous namespace, a class template's members (named only once
        instantiated), or a class without a name."""
        for scope in self.chain():
            if scope.parent is None:
                return False
            if scope.kind in ("namespace", "class") and scope.name is None:
                return True
            if scope.template:
                return True
        return False


class Declared:
    """What headers declare: classes {qualified name: is a template}, and
    namespace-scope functions, variables and operators with the export macro."""

    def __init__(self):
        self.classes = {}
        self.functions, self.variables = set(), set()
        # (namespace, operator as spelled, the words of its parameters)
        self.operators = set()

    def update(self, other):
        self.classes.update(other.classes)
        self.functions |= other.functions
        self.variables |= other.variables
        self.operators |= other.operators


def skip_template_parameters(tokens):
    """TOKENS without the leading `template <...>` lists, and whether there
    was one."""
    template = False
    while len(tokens) > 1 and tokens[0] == "template" and tokens[1] == "<":
        template, depth, k = True, 0, 1
        while k < len(tokens):
            depth += {"<": 1, ">": -1}.get(tokens[k], 0)
            if depth == 0:
                break
            k += 1
        tokens = tokens[k + 1:]
    return tokens, template


def class_head(tokens):
    """(name or None, is a template, is a specialisation) when TOKENS, the
    words before a `{`, open a class body; else None."""
    tokens, template = skip_template_parameters(without_attributes(tokens))
    if tokens[:1] == ["typedef"]:
        tokens = tokens[1:]
    if not tokens or tokens[0] not in CLASS_KEYS:
        return None
    name = None
    for t in tokens[1:]:
        if t in (":", "final", "{"):
            break
        if t == "<":
            return name, template, True
        if t in ("(", "=", ";"):
            return None
        if IDENT_ONLY.match(t) and not EXPORT_MACRO.match(t):
            name = t
    return name, template, False


def operator_declaration(tokens, at):
    """(operator as spelled, the words of its parameters) of an operator
    declared at TOKENS[AT] ('operator')."""
    k = at + 1
    spelled = []
    while k < len(tokens) and not (tokens[k] == "(" and spelled):
        spelled.append(tokens[k])
        k += 1
    params = set(t for t in tokens[k:] if IDENT_ONLY.match(t))
    return ("".join(spelled), frozenset(params)) if spelled else None


def declaration(tokens):
    """('function' | 'variable' | 'operator', details) of a namespace-scope
    declaration carrying the export macro, else None."""
    tokens = without_attributes(tokens)
    if not any(EXPORT_MACRO.match(t) for t in tokens):
        return None
    if not tokens or "template" in tokens or tokens[0] in ("using", "typedef", "friend", "static_assert", "enum") \
            or tokens[0] in CLASS_KEYS:
        return None
    if "operator" in tokens:
        found = operator_declaration(tokens, tokens.index("operator"))
        return ("operator", found) if found else None
    depth, end, kind = 0, len(tokens), "variable"
    for k, t in enumerate(tokens):
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
        elif depth == 0 and t in ("(", "=", "[", "{"):
            end, kind = k, ("function" if t == "(" else "variable")
            break
    k = end - 1
    if k < 0 or not IDENT_ONLY.match(tokens[k]) or EXPORT_MACRO.match(tokens[k]):
        return None
    names = [tokens[k]]
    while k >= 2 and tokens[k - 1] == "::" and IDENT_ONLY.match(tokens[k - 2]):
        names.insert(0, tokens[k - 2])
        k -= 2
    return kind, tuple(names)


def opened_scope(head, scope):
    """The scope that a `{` after the words HEAD opens inside SCOPE."""
    if scope.kind not in ("namespace", "class", "linkage"):
        return Scope("block", None, scope)
    if head[:1] == ["namespace"] or head[:2] == ["inline", "namespace"]:
        names = [n for n in head if IDENT_ONLY.match(n) and n not in ("namespace", "inline")]
        for name in names or [None]:
            scope = Scope("namespace", name, scope)
        return scope
    if head[:1] == ["extern"] and all(h == '"' for h in head[1:]):
        return Scope("linkage", None, scope)
    named = class_head(head)
    if named is None:
        return Scope("block", None, scope)
    name, template, specialised = named
    # A full specialisation (`template <> class X<int>`) is public as its
    # template's instances are; a partial one is a template.
    return Scope("class", name, scope, template or specialised)


def scan(text):
    """The Declared of one header's TEXT."""
    found = Declared()
    tokens = TOKEN.findall(strip_code(text))
    scope, head, k = Scope("namespace"), [], 0
    while k < len(tokens):
        t = tokens[k]
        if t == "{":
            inner = opened_scope(head, scope)
            if inner.kind == "class" and inner.name and not inner.parent.hidden():
                found.classes[inner.qualified()] = inner.template
            scope, head = inner, []
        elif t == "}":
            scope, head = scope.parent or scope, []
        elif t == ";":
            if scope.kind in ("namespace", "linkage") and not scope.hidden():
                named = declaration(head)
                if named:
                    kind, detail = named
                    namespace = scope.qualified()
                    if kind == "operator":
                        found.operators.add((namespace, detail[0], detail[1]))
                    else:
                        (found.functions if kind == "function" else found.variables).add(namespace + detail)
            head = []
        elif not head and MACRO_CALL.match(t) and k + 1 < len(tokens) and tokens[k + 1] == "(":
            # A macro called at the start of a statement, as a declaration
            # of its own without a semicolon (SG_DECLARE_ATOM_ELEMENT(...)).
            depth, k = 0, k + 1
            while k < len(tokens):
                depth += {"(": 1, ")": -1}.get(tokens[k], 0)
                if depth == 0:
                    break
                k += 1
        elif scope.kind == "class" and not head and t in ("public", "protected", "private") \
                and k + 1 < len(tokens) and tokens[k + 1] == ":":
            k += 1
        elif scope.kind != "block":
            head.append(t)
        k += 1
    return found


def read_headers(root, headers):
    declared = Declared()
    for header in headers:
        with open(os.path.join(root, header), errors="replace") as stream:
            declared.update(scan(stream.read()))
    return declared


# ---- Symbols: which ones a surface owns ------------------------------------

SPECIAL = re.compile(r"^(?:vtable|typeinfo name|typeinfo|VTT) for ")
OTHER_SPECIAL = re.compile(r"^(?:guard variable|TLS init function|TLS wrapper function|"
                           r"reference temporary #\d+) for ")
THUNK = re.compile(r"^(?:non-virtual thunk|virtual thunk|covariant return thunk) to ")
CONSTRUCTION = re.compile(r"^construction vtable for .*?-in-(.*)$")
OPERATOR = re.compile(r"operator\s*(\(\)|\[\]|<=>|<<=|>>=|<<|>>|->\*|->|new\[\]|delete\[\]|new|delete|"
                      r"[-+*/%^&|~!=<>,]=?|&&|\|\||\+\+|--|\s[^(]+)")


def split_top(text, separator):
    """TEXT split at SEPARATOR where it stands outside <> and ()."""
    parts, depth, start, k = [], 0, 0, 0
    while k < len(text):
        c = text[k]
        if text.startswith("operator", k):
            match = OPERATOR.match(text, k)
            if match:
                k = match.end()
                continue
        if depth == 0 and text.startswith(separator, k):
            parts.append(text[start:k])
            k += len(separator)
            start = k
            continue
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        k += 1
    parts.append(text[start:])
    return parts


def base_name(component):
    """A name component without its template arguments and ABI tags."""
    if component.startswith("operator"):
        return component
    return re.sub(r"\[abi:\w+\]", "", component.split("<", 1)[0]).strip()


def symbol_name(demangled):
    """(components, whole, parameters) of a demangled symbol: the qualified
    name of the function or variable it defines, or with WHOLE the class it
    describes (a vtable, type information); PARAMETERS its parameter text."""
    text = re.sub(r" \[clone [^\]]*\]", "", demangled.strip())
    construction = CONSTRUCTION.match(text)
    if construction:
        return [base_name(c) for c in split_top(construction.group(1), "::")], True, ""
    whole = bool(SPECIAL.match(text))
    text = THUNK.sub("", OTHER_SPECIAL.sub("", SPECIAL.sub("", text)))
    parts = split_top(text, "(")
    name, parameters = parts[0], text[len(parts[0]):]
    # A template function's mangled name carries its return type first.
    qualified = split_top(name.strip(), " ")[-1]
    return [base_name(c) for c in split_top(qualified, "::")], whole, parameters


class Surface:
    """The public names of a library: what its installed headers declare."""

    def __init__(self, declared):
        self.classes = set(declared.classes)
        self.free = declared.functions | declared.variables
        self.operators = declared.operators

    def owns(self, demangled):
        """Whether a symbol belongs to the surface: a member (or the vtable,
        type information) of one of its classes, or one of its
        namespace-scope functions, variables and operators."""
        components, whole, parameters = symbol_name(demangled)
        if any(c.startswith("(anonymous") or c.startswith("{") for c in components):
            return False
        for k in range(len(components) if whole else len(components) - 1, 0, -1):
            if tuple(components[:k]) in self.classes:
                return True
        if whole:
            return False
        if components[-1].startswith("operator"):
            # A namespace-scope operator is its classes': it belongs when
            # one of the surface's classes is among its parameters.
            spelled = components[-1][len("operator"):].strip()
            words = set(re.findall(IDENT, parameters))
            return any(op == spelled and tuple(components[:-1]) == namespace
                       and words & params & {c[-1] for c in self.classes}
                       for namespace, op, params in self.operators)
        return tuple(components) in self.free


# ---- Symbol tables ---------------------------------------------------------

LINKER_SYMBOLS = {"__bss_start", "_edata", "_end", "_init", "_fini"}


def symbol_table(paths, dynamic):
    """[(name, binding, visibility, type)] of the symbols that PATHS (objects
    or libraries; with DYNAMIC their dynamic tables) define and bind outside
    themselves."""
    if not paths:
        return []
    out = subprocess.run(["readelf", "-W", "--dyn-syms" if dynamic else "--syms"] + list(paths),
                         capture_output=True, text=True, check=True).stdout
    table = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 8 and parts[0][:-1].isdigit() and parts[6] != "UND" and parts[4] != "LOCAL":
            name = parts[7].split("@")[0]
            if name not in LINKER_SYMBOLS and parts[3] not in ("FILE", "SECTION"):
                table.append((name, parts[4], parts[5], parts[3]))
    return table


def demangled(names):
    """{symbol: its demangled name}."""
    names = sorted(names)
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return dict(zip(names, out.stdout.splitlines()))


# ---- The lists -------------------------------------------------------------

def list_entries(path):
    """The lines of a <Library>.headers list: header paths from the project's
    root, patterns (a `*` in a name, `dir/**/` for any depth below dir) and
    exceptions to the patterns (`!path`)."""
    if not os.path.exists(path):
        return []
    with open(path) as stream:
        return [line.strip() for line in stream if line.strip() and not line.startswith("#")]


def is_pattern(entry):
    return entry.startswith("!") or "*" in entry


def expand(root, entries):
    """The headers that ENTRIES name: what the patterns match but the
    exceptions, and the paths named one by one."""
    matched, excepted = set(), {e[1:] for e in entries if e.startswith("!")}
    for entry in entries:
        if "*" in entry and not entry.startswith("!"):
            matched.update(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, entry), recursive=True))
    return sorted((matched - excepted) | {e for e in entries if not is_pattern(e)})


def listed_headers(root, path):
    return expand(root, list_entries(path))
