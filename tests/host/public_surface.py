"""Reads the classes and functions of installed headers and writes a program
that calls every one of them.

The headers are read by the compiler itself (clang's AST dump), so macros
expand and overloads carry their exact parameter types. For every class an
installed header defines, the program derives a probe class that

  - calls each public and protected member function that is not pure or
    deleted, qualified with the class (`self->SgDocument::Undo()`), so that
    a virtual function is called directly and its symbol must link;
  - forwards to each public and protected constructor, which with the
    probe's vtable also needs the class's destructor, type information and
    the virtual functions the probe does not override;
  - takes the address of each static data member that is not inline;

(a final class gets free functions instead), and calls every function and
takes the address of every variable the headers declare at namespace scope.
None of it runs: the functions are defined out of line, so the compiler
emits them and the linker must resolve each call against the libraries.

  parse(ast_text, headers)  -> [Record], [Function]
  probe_source(includes, records, functions, tag) -> C++ text
"""
import re

NODE = re.compile(r"^(?P<prefix>[| `-]*)(?P<kind>[A-Za-z]+)(?: 0x[0-9a-f]+)?(?P<rest>.*)$")
LOCATION = re.compile(r"(?:Spelling=)?([^\s<>,]+?):\d+")
PRE_WORDS = {"implicit", "used", "referenced", "invalid", "constexpr", "consteval", "inline", "static"}
RECORD_KINDS = ("CXXRecordDecl", "ClassTemplateSpecializationDecl")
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
    def __init__(self, names, spelled, key, header):
        self.names, self.spelled, self.key, self.header = names, spelled, key, header
        self.members, self.final = [], False
        self.hidden, self.default_constructor, self.namespace = False, False, []


class Function:
    def __init__(self, names, type_, flags, header, variable=False):
        self.names, self.type, self.flags, self.header, self.variable = names, type_, flags, header, variable
        self.params = []
        self.namespace = []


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
    """(name, written type, canonical type, flags) of a declaration's words."""
    words = tail.split(" ")
    while words and words[0] in PRE_WORDS:
        words = words[1:]
    tail = " ".join(words)
    quote = tail.find("'")
    if quote < 0:
        return tail.strip(), "", "", set()
    name = tail[:quote].strip()
    types = quoted_types(tail[quote:])
    after = re.sub(r"'[^']*'(?::'[^']*')?", "", tail[quote:])
    return name, types[0][0], types[0][1], set(after.split())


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


def parse(text, headers):
    """The records and namespace-scope functions that HEADERS (paths as the
    dump names them) define, from clang's -ast-dump TEXT."""
    current_file = ""
    records, functions, seen = [], [], set()
    # The open scopes: (depth, kind, name, record or None, access).
    stack = []
    pending_args = None
    for line in text.splitlines():
        body = line.lstrip("| `-")
        depth = (len(line) - len(body)) // 2
        while stack and stack[-1][0] >= depth:
            stack.pop()
        skipped = stack and stack[-1][1] in ("hidden", "other")
        if skipped and "/" not in line:
            # Inside what is not read (function bodies, templates, the
            # standard library), only a line naming a file matters.
            continue
        node = NODE.match(line)
        if not node:
            continue
        kind, rest = node.group("kind"), node.group("rest")
        locations, tail = split_node(rest)
        # A node's file is that of its own location, the last one shown;
        # its range may start in a macro's header (the export macro).
        for path in location_paths(locations):
            current_file = path or current_file
        node_file = current_file
        if skipped:
            continue
        parent = stack[-1] if stack else None
        scope_names = [s[2] for s in stack if s[2]]
        namespace = [s[2] for s in stack if s[1] == "namespace"]
        hidden = any(s[1] == "hidden" for s in stack)
        record = parent[3] if parent and parent[1] == "record" else None

        if pending_args is not None and record is pending_args[0] and kind == "TemplateArgument":
            pending_args[1].append((kind + " " + line[line.index("TemplateArgument") + 17:]).strip())
            continue
        if kind == "TranslationUnitDecl":
            continue
        if kind == "NamespaceDecl":
            name = tail.split(" ")[0] if tail and tail.split(" ")[0] not in ("inline",) else ""
            stack.append((depth, "namespace" if name else "hidden", name, None, None))
        elif kind == "LinkageSpecDecl":
            stack.append((depth, "linkage", "", None, None))
        elif kind in ("ClassTemplateDecl", "FunctionTemplateDecl", "ClassTemplatePartialSpecializationDecl",
                      "TypeAliasTemplateDecl", "VarTemplateDecl"):
            stack.append((depth, "hidden", "", None, None))
        elif kind in RECORD_KINDS:
            words = tail.split()
            if "definition" not in words or "implicit" in words:
                stack.append((depth, "hidden", "", None, None))
                continue
            keys = [w for w in words if w in ("class", "struct", "union")]
            name = words[words.index(keys[0]) + 1] if keys and words.index(keys[0]) + 1 < len(words) else ""
            if name == "definition":
                name = ""
            access = "public" if keys and keys[0] in ("struct", "union") else "private"
            outer_hidden = hidden or not name or (record is not None and (record.hidden or parent[4] != "public"))
            new = Record(scope_names + [name], None, line.split()[1] if len(line.split()) > 1 else line, node_file)
            new.hidden = outer_hidden or (keys and keys[0] == "union")
            new.spelled = "::".join(scope_names + [name])
            new.namespace = namespace
            key = re.search(r"0x[0-9a-f]+", line)
            new.key = key.group(0) if key else line
            if kind == "ClassTemplateSpecializationDecl":
                pending_args = (new, [])
                new.template_lines = pending_args[1]
            if not new.hidden and node_file in headers and new.key not in seen:
                seen.add(new.key)
                records.append(new)
            stack.append((depth, "record", name, new, access))
        elif record is not None and depth == parent[0] + 1:
            if kind == "AccessSpecDecl":
                stack[-1] = (parent[0], parent[1], parent[2], parent[3], tail.split()[-1])
            elif kind == "FinalAttr":
                record.final = True
            elif kind in METHOD_KINDS:
                name, written, canonical, flags = declared(tail)
                member = Member(kind, name, parent[4], canonical or written, flags | set(tail.split()))
                record.members.append(member)
                stack.append((depth, "member", "", member, None))
            elif kind == "VarDecl":
                name, written, canonical, flags = declared(tail)
                words = set(tail.split())
                if "static" in words or "static" in flags:
                    record.members.append(Member("VarDecl", name, parent[4], canonical, flags | words))
        elif kind == "ParmVarDecl" and parent and parent[1] == "member" and depth == parent[0] + 1:
            types = quoted_types(tail)
            if types:
                parent[3].params.append(types[0][1])
        elif kind in ("FunctionDecl", "VarDecl") and not hidden and not record and \
                (parent is None or parent[1] in ("namespace", "linkage")) and node_file in headers:
            name, written, canonical, flags = declared(tail)
            words = set(tail.split()) | flags
            function = Function(scope_names + [name], canonical, words, node_file, kind == "VarDecl")
            function.namespace = namespace
            if kind == "FunctionDecl" or "extern" in words:
                functions.append(function)
            stack.append((depth, "member", "", function, None))
        elif kind in ("Overrides", "OverrideAttr") and parent and parent[1] == "member":
            parent[3].flags.add("virtual")
            stack.append((depth, "other", "", None, None))
        elif kind == "DefaultConstructor" and len(stack) > 1 and stack[-2][1] == "record":
            stack[-2][3].default_constructor = "exists" in rest.split()
        else:
            stack.append((depth, "other", "", None, None))
    for record in records:
        lines = getattr(record, "template_lines", None)
        if lines is not None:
            args = template_arguments(lines)
            record.spelled = None if args is None else "%s<%s>" % (record.spelled, ", ".join(args))
    return [r for r in records if r.spelled], functions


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
        if not record.final and not has_constructors(record) and record.default_constructor \
                and destructor_reachable(record):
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
