"""Reads the classes and functions of installed headers and writes a program
that uses every one of them where a host would link it.

The headers are read by the compiler itself (clang's AST dump), so macros
expand and overloads carry their exact types. For every class an installed
header defines, the program derives a probe class that

  - calls each public and protected virtual function, qualified with the
    class (`self->SgViewer::Render()`), so that the call binds to the
    function's own symbol rather than through the vtable, and takes the
    address of every other member function with its exact type (overloads
    and all), which needs its symbol just as well;
  - forwards to each public and protected constructor (an interface without
    one gets its implicit constructor), which with the probe's vtable also
    needs the class's destructor, type information and the virtual
    functions the probe does not override;
  - takes the address of each static data member that is not inline;

(a final class gets free functions instead), and takes the address of
every function and variable the headers declare at namespace scope. None
of it runs: the functions are defined out of line and compiled without
optimisation, so the compiler emits every reference and the linker must
resolve each one against the libraries. Pure and deleted functions, member
templates and class templates but their explicit instances are left out.

  parse(ast_text, headers)  -> [Record], [Function]
  probe_source(includes, records, functions, tag) -> C++ text
"""
import re

NODE = re.compile(r"^(?P<prefix>[| `-]*)(?P<kind>[A-Za-z]+)(?: 0x[0-9a-f]+)?(?P<rest>.*)$")
LOCATION = re.compile(r"(?:Spelling=)?([^\s<>,]+?):\d+")
PRE_WORDS = {"implicit", "used", "referenced", "invalid", "constexpr", "consteval", "inline", "static"}
RECORD_KINDS = ("CXXRecordDecl", "ClassTemplateSpecializationDecl")
NAMESPACE_KINDS = ("namespace", "linkage")
METHOD_KINDS = ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl")


class Member:
    def __init__(self, kind, name, access, type_, flags):
        self.kind, self.name, self.access, self.type, self.flags = kind, name, access, type_, flags
        self.params = []

    def qualifiers(self):
        """'const', '&', '&&' after the parameter list of its type."""
        tail = self.type[self.type.rfind(")") + 1:]
        return set(tail.replace("&&", " && ").replace("&", " & ").split())


class Record:
    """A class an installed header defines: its name as a host spells it
    (template arguments and all), its namespace and its members."""

    def __init__(self, spelled, namespace, header):
        self.spelled, self.namespace, self.header = spelled, namespace, header
        self.names = spelled.split("::")
        self.members, self.final, self.default_constructor, self.polymorphic = [], False, False, False
        self.template_arguments = None


class Function:
    def __init__(self, names, type_, flags, header, namespace, variable):
        self.names, self.type, self.flags, self.header = names, type_, flags, header
        self.namespace, self.variable = namespace, variable
        self.params = []


class Scope:
    """An open node of the dump: KIND is namespace, linkage, record, member
    (a function's parameters follow), data (a class's definition data), or
    skip (nothing below it is read)."""

    def __init__(self, depth, kind, name="", item=None, access=None, public=True):
        self.depth, self.kind, self.name, self.item, self.access = depth, kind, name, item, access
        # Whether a host can name what is declared below it.
        self.public = public


def split_node(rest):
    """(locations text, the words after the location) of a node line's rest."""
    rest = rest.strip()
    for word in ("prev", "parent"):
        rest = re.sub(r"^%s 0x[0-9a-f]+\s*" % word, "", rest)
    if not rest.startswith("<"):
        return "", rest
    depth = 0
    for k, c in enumerate(rest):
        depth += {"<": 1, ">": -1}.get(c, 0)
        if depth == 0:
            after = rest[k + 1:].strip()
            # The node's own location follows its range.
            loc, _, tail = after.partition(" ")
            return rest[:k + 1] + " " + loc, tail
    return rest, ""


def location_paths(locations):
    """The file of each location in a node's LOCATIONS text, in order; None
    for one in the file last named ("line:12:3", "col:7")."""
    paths = []
    for match in LOCATION.finditer(locations):
        path = match.group(1)
        paths.append(None if path in ("line", "col") else path)
    return paths


def quoted_types(text):
    """[(written, canonical)] of the quoted types in TEXT."""
    return [(m.group(1), m.group(2) or m.group(1))
            for m in re.finditer(r"'([^']*)'(?::'([^']*)')?", text)]


def declared(tail):
    """(name, type as a host spells it, flags) of a declaration's words."""
    words = tail.split(" ")
    flags = set()
    while words and words[0] in PRE_WORDS:
        flags.add(words.pop(0))
    tail = " ".join(words)
    quote = tail.find("'")
    if quote < 0:
        return tail.strip(), "", flags
    types = quoted_types(tail[quote:])
    after = re.sub(r"'[^']*'(?::'[^']*')?", "", tail[quote:])
    return tail[:quote].strip(), types[0][1], flags | set(after.split())


def template_arguments(lines):
    """The spelled arguments of a specialisation from its TemplateArgument
    lines, or None where one cannot be spelled."""
    spelled = []
    for line in lines:
        kind = re.match(r"TemplateArgument (\w+)\s*(.*)$", line)
        if not kind:
            return None
        what, text = kind.groups()
        if what == "type":
            types = quoted_types(text)
            if not types:
                return None
            spelled.append(types[0][1])
        elif what == "integral":
            spelled.append(text.strip())
        else:
            return None
    return spelled


class DumpReader:
    """Reads clang's -ast-dump text line by line, keeping the open nodes and
    the file the last location named."""

    def __init__(self, headers):
        self.headers = headers
        self.records, self.functions = [], []
        self.stack, self.file = [], ""

    def read(self, text):
        for line in text.splitlines():
            body = line.lstrip("| `-")
            depth = (len(line) - len(body)) // 2
            while self.stack and self.stack[-1].depth >= depth:
                self.stack.pop()
            skipped = bool(self.stack) and self.stack[-1].kind == "skip"
            if skipped and "/" not in line:
                # Inside what is not read (function bodies, templates, the
                # standard library), only a line naming a file matters.
                continue
            node = NODE.match(line)
            if not node:
                continue
            locations, tail = split_node(node.group("rest"))
            # A node's file is that of its own location, the last one shown;
            # its range may start in a macro's header (the export macro).
            for path in location_paths(locations):
                self.file = path or self.file
            if not skipped:
                self.node(depth, node.group("kind"), tail, line)
        spelled = {}
        for record in self.records:
            if record.template_arguments is not None:
                args = template_arguments(record.template_arguments)
                record.spelled = None if args is None else "%s<%s>" % (record.spelled, ", ".join(args))
            if record.spelled:
                spelled.setdefault(record.spelled, record)
        return list(spelled.values()), self.functions

    def node(self, depth, kind, tail, line):
        parent = self.stack[-1] if self.stack else None
        parent_kind = parent.kind if parent else "namespace"
        if kind == "TranslationUnitDecl":
            return
        if parent_kind == "record" and depth == parent.depth + 1:
            self.record_child(parent, depth, kind, tail, line)
        elif parent_kind == "member" and kind == "ParmVarDecl":
            types = quoted_types(tail)
            if types:
                parent.item.params.append(types[0][1])
        elif parent_kind == "member" and kind in ("Overrides", "OverrideAttr"):
            parent.item.flags.add("virtual")
        elif parent_kind == "data" and kind == "DefaultConstructor":
            self.stack[-2].item.default_constructor = "exists" in tail.split()
        elif parent_kind in NAMESPACE_KINDS and kind == "NamespaceDecl":
            name = tail.split(" ")[0] if tail.split(" ")[0] not in ("", "inline") else ""
            self.stack.append(Scope(depth, "namespace" if name else "skip", name))
        elif parent_kind in NAMESPACE_KINDS and kind == "LinkageSpecDecl":
            self.stack.append(Scope(depth, "linkage"))
        elif parent_kind in NAMESPACE_KINDS and kind in RECORD_KINDS:
            self.record(depth, kind, tail, None)
        elif parent_kind in NAMESPACE_KINDS and kind in ("FunctionDecl", "VarDecl"):
            self.function(depth, kind, tail)
        else:
            self.stack.append(Scope(depth, "skip"))

    def names(self):
        return [s.name for s in self.stack if s.name]

    def namespace(self):
        return [s.name for s in self.stack if s.kind == "namespace"]

    def record(self, depth, kind, tail, outer):
        """Opens a class; OUTER is the scope of the class it is nested in."""
        words = tail.split()
        keys = [w for w in words if w in ("class", "struct", "union")]
        if "definition" not in words or "implicit" in words or not keys or keys[0] == "union":
            self.stack.append(Scope(depth, "skip"))
            return
        at = words.index(keys[0]) + 1
        name = words[at] if at < len(words) and words[at] != "definition" else ""
        public = bool(name) and (outer is None or (outer.public and outer.access == "public"))
        record = Record("::".join(self.names() + [name]), self.namespace(), self.file)
        if kind == "ClassTemplateSpecializationDecl":
            record.template_arguments = []
        self.stack.append(Scope(depth, "record", name, record, "public" if keys[0] == "struct" else "private",
                                public))
        if public and self.file in self.headers:
            self.records.append(record)

    def record_child(self, scope, depth, kind, tail, line):
        record = scope.item
        if kind == "TemplateArgument" and record.template_arguments is not None:
            record.template_arguments.append(line[line.index("TemplateArgument"):].strip())
        elif kind == "AccessSpecDecl":
            scope.access = tail.split()[-1]
        elif kind == "FinalAttr":
            record.final = True
        elif kind == "DefinitionData":
            record.polymorphic = "polymorphic" in tail.split()
            self.stack.append(Scope(depth, "data"))
        elif kind in RECORD_KINDS:
            self.record(depth, kind, tail, scope)
        elif kind in METHOD_KINDS:
            name, canonical, flags = declared(tail)
            member = Member(kind, name, scope.access, canonical, flags)
            record.members.append(member)
            self.stack.append(Scope(depth, "member", item=member))
        elif kind == "VarDecl":
            name, canonical, flags = declared(tail)
            if "static" in flags:
                record.members.append(Member(kind, name, scope.access, canonical, flags))
        else:
            self.stack.append(Scope(depth, "skip"))

    def function(self, depth, kind, tail):
        name, canonical, flags = declared(tail)
        function = Function(self.names() + [name], canonical, flags, self.file, self.namespace(), kind == "VarDecl")
        if self.file in self.headers and (kind == "FunctionDecl" or "extern" in flags):
            self.functions.append(function)
        self.stack.append(Scope(depth, "member", item=function))


def parse(text, headers):
    """The records and namespace-scope functions that HEADERS (paths as the
    dump names them) define, from clang's -ast-dump TEXT."""
    return DumpReader(headers).read(text)


def type_id(spelled):
    return "std::type_identity_t<%s>" % spelled


def arguments(params):
    decl = ", ".join("%s a%d" % (type_id(p), k) for k, p in enumerate(params))
    passed = ", ".join("static_cast<%s &&>(a%d)" % (type_id(p), k) for k, p in enumerate(params))
    return decl, passed


def reachable(member, final):
    """Whether a host reaches MEMBER: public, or protected in a class it may
    derive from; declared, neither deleted nor pure."""
    if member.access != "public" and (member.access != "protected" or final):
        return False
    return not ({"implicit", "delete", "pure"} & member.flags)


def destructor_reachable(record):
    for member in record.members:
        if member.kind == "CXXDestructorDecl":
            return member.access in ("public", "protected") and "delete" not in member.flags
    return True


def has_constructors(record):
    return any(m.kind == "CXXConstructorDecl" and "implicit" not in m.flags for m in record.members)


class Probe:
    """The code that reaches one class's members: declarations inside the
    probe class (when the class may be derived from) and definitions after
    it."""

    def __init__(self, record, index):
        self.record, self.base = record, "::" + record.spelled
        self.name = "FennixSurfaceProbe%s" % index
        self.inside, self.outside = [], []

    def function(self, k, parameters, body):
        """A static function of the probe (a free one for a final class)."""
        if self.record.final:
            self.outside.append("void %s_%d(%s) { %s }" % (self.name, k, parameters, body))
        else:
            self.inside.append("    static void use%d(%s);" % (k, parameters))
            self.outside.append("void %s::use%d(%s) { %s }" % (self.name, k, parameters, body))

    def named(self, member):
        """How the probe names MEMBER: a protected one through the probe."""
        if member.access == "protected" and member.name != "operator=":
            return "%s::%s" % (self.name, member.name)
        return "%s::%s" % (self.base, member.name)

    def constructor(self, k, member):
        decl, passed = arguments(member.params)
        if self.record.final:
            self.function(k, "void *where" + (", " + decl if decl else ""),
                          "::new (where) %s(%s);" % (self.base, passed))
            return
        if not destructor_reachable(self.record):
            return
        tag = "std::integral_constant<int, %d>" % k
        parameters = ", ".join([tag] + ([decl] if decl else []))
        self.inside.append("    %s(%s);" % (self.name, parameters))
        self.outside.append("%s::%s(%s) : %s(%s) {}" % (self.name, self.name, parameters, self.base, passed))

    def method(self, k, member):
        static = "static" in member.flags
        if "virtual" in member.flags:
            # Called with the class named, so that the call binds to its
            # symbol rather than through the vtable.
            decl, passed = arguments(member.params)
            qualifiers = member.qualifiers()
            self_type = ("const " if "const" in qualifiers else "") + \
                (self.base if self.record.final else self.name) + " *self"
            target = "std::move(*self)." if "&&" in qualifiers else "self->"
            self.function(k, self_type + (", " + decl if decl else ""),
                          "(void)%s%s::%s(%s);" % (target, self.base, member.name, passed))
        elif member.name in ("operator new", "operator delete", "operator new[]", "operator delete[]"):
            # Whether an allocation function's type says noexcept differs
            # between compilers: it is called instead.
            decl, passed = arguments(member.params)
            self.function(k, decl, "(void)%s(%s);" % (self.named(member), passed))
        elif static:
            self.function(k, "", "%s *p = &%s; (void)p;" % (type_id(member.type), self.named(member)))
        else:
            self.function(k, "", "%s %s::*p = &%s; (void)p;" % (type_id(member.type), self.base,
                                                                 self.named(member)))

    def variable(self, k, member):
        if not {"constexpr", "inline"} & member.flags:
            self.function(k, "", "(void)&%s;" % self.named(member))

    def text(self):
        record = self.record
        for k, member in enumerate(record.members):
            if not reachable(member, record.final):
                continue
            if member.kind == "CXXConstructorDecl":
                self.constructor(k, member)
            elif member.kind == "CXXDestructorDecl":
                if record.final:
                    self.function(k, "%s *self" % self.base, "self->%s::~%s();" % (self.base, record.names[-1]))
            elif member.kind == "VarDecl":
                self.variable(k, member)
            else:
                self.method(k, member)
        if not record.final and record.polymorphic and not has_constructors(record) \
                and record.default_constructor and destructor_reachable(record):
            # The implicit constructor brings the vtable, the destructor and
            # the type information of an interface.
            self.inside.append("    %s();" % self.name)
            self.outside.append("%s::%s() : %s() {}" % (self.name, self.name, self.base))
        if record.final:
            return "\n".join(self.outside)
        return "\n".join(["struct %s : %s {" % (self.name, self.base)] + self.inside + ["};"] + self.outside)


def probe_for_function(function, index):
    name = "fennixSurfaceFree%s" % index
    qualified = "::" + "::".join(function.names)
    if function.variable:
        return "void %s() { (void)&%s; }" % (name, qualified)
    return "void %s() { %s *p = &%s; (void)p; }" % (name, type_id(function.type), qualified)


def in_namespace(names, text):
    """TEXT inside NAMESPACE, so that the names its types are spelled with
    are found as the header found them."""
    if not names:
        return text
    return "namespace %s {\n%s\n}" % ("::".join(names), text)


def probe_source(includes, records, functions, tag):
    """A translation unit that includes INCLUDES and reaches what RECORDS and
    FUNCTIONS name; TAG keeps its names apart from another unit's."""
    parts = ["// Written by the install test: every public member of the installed classes,",
             "// and every function they declare, used where a host would link it.",
             "#include <new>", "#include <type_traits>", "#include <utility>"]
    parts += ['#include "%s"' % h for h in includes]
    for k, record in enumerate(records):
        parts.append("// %s (%s)" % (record.spelled, record.header))
        parts.append(in_namespace(record.namespace, Probe(record, "%s_%d" % (tag, k)).text()))
    for k, function in enumerate(functions):
        if {"static", "inline", "constexpr"} & function.flags:
            continue
        parts.append("// %s (%s)" % ("::".join(function.names), function.header))
        parts.append(in_namespace(function.namespace, probe_for_function(function, "%s_%d" % (tag, k))))
    return "\n".join(parts) + "\n"
