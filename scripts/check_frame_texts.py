#!/usr/bin/env python3
"""Checks that every handler frame names the function it stands in.

A QRV_CATCH("text") frame (and the text of QRVRunOutermost) adds `text` to the trace of every
exception that leaves the function, so the text must name that function: "CClass::Method()" for
a method (constructors "CClass::CClass()"), "Function()" for a free function. Overloads may name
their operand between the parentheses ("CKXBuffer::operator<<(BYTE)"). Namespaces are not part
of the name.

Usage: check_frame_texts.py SOURCE_DIR [ALLOW_LIST]
The allow list names the frames whose text the system fixes otherwise, one per line:
    <path relative to SOURCE_DIR> | <enclosing function> | <text>
Lines starting with '#' and empty lines are ignored. An entry that matches no frame is reported
too, so that the list does not outlive the code it excuses.

Frames inside #define bodies are not checked (the macro's caller chooses the text). Tests are
not checked: their frames stand in for functions of their own making.
"""

import os
import re
import sys

SOURCE_FOLDERS_SKIPPED = {"build", "tests", ".git", "resources", "scripts", "bench"}
FRAME_CALL = re.compile(r"\b(QRV_CATCH|QRVRunOutermost)\s*\(")
IDENTIFIER = re.compile(r"[A-Za-z_~][A-Za-z0-9_]*")
KEYWORDS_NOT_NAMES = {
    "if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "alignas",
    "noexcept", "requires", "static_assert", "__attribute__", "throw", "new", "delete", "QRV_TRY",
}


def blank_comments_and_strings(text):
    """Returns the text with comments blanked and the contents of string and character literals
    replaced by spaces (their quotes kept), plus the list of string literal spans. Offsets and
    line breaks stay where they were."""
    out = list(text)
    strings = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            close = text.find(")" + delimiter + '"', open_paren)
            end = close + len(delimiter) + 2
            strings.append((i + 1, end, text[open_paren + 1:close]))
            for k in range(i + 2, end - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = end
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            if c == '"':
                strings.append((i, j + 1, text[i + 1:j]))
            for k in range(i + 1, j):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out), strings


def blank_preprocessor(text):
    """Blanks preprocessor lines (with their continuations); returns the text and the spans of
    #define bodies."""
    out = list(text)
    defines = []
    for match in re.finditer(r"^[ \t]*#", text, re.M):
        start = match.start()
        end = start
        while True:
            line_end = text.find("\n", end)
            line_end = len(text) if line_end < 0 else line_end
            if text[end:line_end].rstrip().endswith("\\"):
                end = line_end + 1
                continue
            end = line_end
            break
        if re.match(r"[ \t]*#\s*define\b", text[start:end]):
            defines.append((start, end))
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "
    return "".join(out), defines


def skip_balanced(text, start):
    """The position after the bracket group that opens at `start`."""
    pairs = {"(": ")", "[": "]", "{": "}", "<": ">"}
    opening = text[start]
    closing = pairs[opening]
    depth = 0
    for k in range(start, len(text)):
        if text[k] == opening:
            depth += 1
        elif text[k] == closing:
            depth -= 1
            if depth == 0:
                return k + 1
    return len(text)


def strip_template_prefix(header):
    header = strip_template_prefix_only(header)
    # A requires-clause in parentheses before the declaration.
    m = re.match(r"^requires\s*\(", header)
    if m:
        header = header[skip_balanced(header, m.end() - 1):].strip()
    return header


def strip_template_prefix_only(header):
    header = header.strip()
    while header.startswith("template"):
        rest = header[len("template"):].lstrip()
        if not rest.startswith("<"):
            break
        depth = 0
        for k, ch in enumerate(rest):
            if ch == "<":
                depth += 1
            elif ch == ">":
                depth -= 1
                if depth == 0:
                    header = rest[k + 1:].strip()
                    break
        else:
            break
    return header


def top_level_chars(text):
    """(index, character) of each character of `text` outside brackets."""
    depth = 0
    for k, ch in enumerate(text):
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif depth == 0:
            yield k, ch


def has_top_level_assignment(text):
    """True when `text` holds a '=' outside brackets that is no part of an operator name or of
    '==', '<=', '>=', '!='."""
    for k, ch in top_level_chars(text):
        if ch == "=":
            before = text[k - 1] if k > 0 else ""
            after = text[k + 1] if k + 1 < len(text) else ""
            if before in "=<>!+-*/%&|^" or after == "=":
                continue
            return True
    return False


def function_name(header):
    """The declarator name of a function definition header (the text before its body's '{'), or
    None when the header does not define a function."""
    header = strip_template_prefix(" ".join(header.split()))
    if ")" not in header:
        return None
    # The parameter list: the first top-level '(' that follows a name.
    depth = 0
    angle = 0
    for k, ch in enumerate(header):
        if ch == "<" and depth == 0:
            prefix = header[:k].rstrip()
            if prefix.endswith("operator") or prefix.endswith("operator<"):
                continue
            if re.search(r"[A-Za-z0-9_]$", prefix):
                angle += 1
            continue
        if ch == ">" and angle > 0 and depth == 0 and header[k - 1] != "-":
            angle -= 1
            continue
        if ch == "(" and depth == 0 and angle == 0:
            before = header[:k].rstrip()
            op = re.search(r"((?:[A-Za-z_][A-Za-z0-9_]*\s*(?:<[^()]*>)?\s*::\s*)*)operator\s*(\(\)|[^\sA-Za-z0-9_(]+|[A-Za-z_][A-Za-z0-9_:<>\s*&]*?)\s*$", before)
            if op:
                scope = re.sub(r"<[^()]*>", "", op.group(1)).replace(" ", "")
                return scope + "operator" + op.group(2).replace(" ", "")
            name = re.search(r"((?:[A-Za-z_][A-Za-z0-9_]*\s*(?:<[^()]*>)?\s*::\s*)*~?[A-Za-z_][A-Za-z0-9_]*)$", before)
            if not name:
                return None
            full = re.sub(r"<[^()]*>", "", name.group(1)).replace(" ", "")
            last = full.split("::")[-1]
            if last in KEYWORDS_NOT_NAMES:
                return None
            # A variable with a constructor call or a lambda ("auto x = [](...) {") is no
            # function: '=' before the name's list.
            if has_top_level_assignment(header[:k]):
                return None
            return full
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
    return None


def strip_macro_calls(text):
    """Drops leading invocations of function-like macros ("TARVEX_NOTIFY(...)") that stand
    without a ';' before the declaration."""
    while True:
        m = re.match(r"^[A-Z_][A-Z0-9_]*\s*\(", text)
        if not m:
            return text
        rest = text[skip_balanced(text, m.end() - 1):].strip()
        if not rest:
            return text
        text = rest


def open_parens(text):
    """How many '(' of `text` are not closed."""
    return text.count("(") - text.count(")")


def is_member_brace_init(header):
    """True when `header` ends inside a constructor's initializer list, at a member or base
    initialised with braces: "CFoo::CFoo(int a) : m_a{a}, m_b"."""
    text = " ".join(header.split())
    if not re.search(r"[A-Za-z0-9_>]\s*$", text):
        return False
    for k, ch in top_level_chars(text):
        if ch == ":":
            before = text[:k].rstrip()
            if text[k - 1:k] == ":" or text[k + 1:k + 2] == ":":
                continue
            if re.search(r"\)\s*(noexcept)?$", before):
                return True
    return False


def scope_kind(header):
    """What a '{' opens at namespace or class scope: ('namespace', None), ('class', name),
    ('function', name) or ('other', None)."""
    text = strip_macro_calls(strip_template_prefix(" ".join(header.split())))
    if re.match(r"^(inline\s+)?namespace\b", text) or re.match(r'^extern\s+"', text):
        return "namespace", None
    m = re.match(r"^(?:[A-Za-z_]+\s+)*?(class|struct|union)\s+(?:__attribute__\(\(.*?\)\)\s*)?(?:alignas\(.*?\)\s*)?([A-Za-z_][A-Za-z0-9_]*)?", text)
    if m and (m.group(1) in ("class", "struct", "union")) and "(" not in text.split(":")[0]:
        return "class", m.group(2) or ""
    if re.match(r"^(enum)\b", text) or re.search(r"=\s*$", text) or text.endswith("= {"):
        return "other", None
    name = function_name(text)
    if name is not None:
        return "function", name
    return "other", None


def frames_of(path, text):
    """(line, enclosing function, text) for every frame of the file; function None when the
    frame stands outside any function."""
    clean, strings = blank_comments_and_strings(text)
    clean, defines = blank_preprocessor(clean)
    strings_at = {start: value for start, _, value in strings}

    # Scopes: each '{' pushes (kind, name); only namespace and class scopes look for headers.
    stack = []
    header_start = 0
    frames = []
    calls = [(m.start(), m.end()) for m in FRAME_CALL.finditer(clean)]
    call_index = 0
    i = 0
    n = len(clean)
    while i < n:
        ch = clean[i]
        while call_index < len(calls) and calls[call_index][0] < i:
            call_index += 1
        if call_index < len(calls) and calls[call_index][0] == i:
            start, end = calls[call_index]
            j = end
            while j < n and clean[j] in " \t\n":
                j += 1
            literal = strings_at.get(j)
            function = None
            for kind, name in reversed(stack):
                if kind == "function":
                    function = name
                    break
            if literal is not None:
                frames.append((clean.count("\n", 0, i) + 1, function, literal, stack_classes(stack)))
            i = end
            continue
        if ch == "{":
            in_function = any(kind == "function" for kind, _ in stack)
            if in_function:
                stack.append(("block", None))
            elif is_member_brace_init(clean[header_start:i]) or open_parens(clean[header_start:i]) > 0:
                # "m_value{0}" in a constructor's initializer list, or a lambda handed to a
                # member's constructor there: part of the header.
                i = skip_balanced(clean, i)
                continue
            else:
                kind, name = scope_kind(clean[header_start:i])
                stack.append((kind, name))
            header_start = i + 1
        elif ch == "}":
            if stack:
                stack.pop()
            header_start = i + 1
        elif ch == ";":
            header_start = i + 1
        elif ch == ":" and not any(kind == "function" for kind, _ in stack):
            # "public:" and friends end a header inside a class body.
            word = clean[header_start:i].strip()
            if word in ("public", "protected", "private") or word.endswith((" public", " protected", " private")):
                header_start = i + 1
        i += 1
    return frames


def stack_classes(stack):
    return [name for kind, name in stack if kind == "class"]


def expected_name(function, classes):
    """The name a frame of `function` must show: the classes around an in-class definition are
    prefixed to it."""
    if function is None:
        return None
    if classes:
        return "::".join(classes) + "::" + function
    return function


def names_function(text, name):
    """True when `text` is `name` followed by a parenthesised part ("CFoo::Bar()", "CFoo::Bar(int)")."""
    return text.startswith(name + "(") and text.endswith(")")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    root = os.path.abspath(sys.argv[1])
    allowed = {}
    if len(sys.argv) > 2:
        with open(sys.argv[2], encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                parts = [p.strip() for p in line.split("|")]
                if len(parts) != 3:
                    print(f"{sys.argv[2]}:{number}: expected 'path | function | text'")
                    return 2
                allowed[tuple(parts)] = False

    problems = []
    checked = 0
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if s not in SOURCE_FOLDERS_SKIPPED and not s.startswith("build"))
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for line, function, frame_text, classes in frames_of(path, text):
                checked += 1
                name_expected = expected_name(function, classes)
                key = (relative, name_expected or "", frame_text)
                if key in allowed:
                    allowed[key] = True
                    continue
                if name_expected is None:
                    problems.append(f"{relative}:{line}: frame \"{frame_text}\" stands outside any function")
                elif not names_function(frame_text, name_expected):
                    problems.append(f"{relative}:{line}: frame \"{frame_text}\" in {name_expected}() "
                                    f"should read \"{name_expected}()\"")
    for key, used in allowed.items():
        if not used:
            problems.append(f"allow list: no frame matches \"{' | '.join(key)}\"")
    for problem in problems:
        print(problem)
    print(f"{checked} frames checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
