#!/usr/bin/env python3
"""Doxygen input filter: prints a public header with its plain // contracts made documentation,
line for line (warnings and links keep pointing at the header's own lines).

  - the comment block under `#pragma once` describes the class named as the file, and the file
    is marked documented; a header without such a class gets the block as the file's description;
  - a run of // lines directly above a declaration in a namespace, class or enum becomes ///, and
    also documents the overloads declared right below it that it speaks of (see family);
  - a // after a declaration on the same line becomes ///<;
  - in a class, a run of // lines followed by a blank line, with a member below, heads a section:
    its first sentence is the title, the rest the section's description; the members down to the
    next section, access label or the end of the class form the section (a Doxygen member group);
  - QEL_ENUM_CLASS(EXPORT, NAME, ROWS); becomes the class it declares, with its members' contracts.

Comments inside function bodies, above definitions outside the class, above preprocessor
conditionals, and followed by a blank line outside a class stay plain. Characters Doxygen would
read as a command, an HTML tag or an entity are escaped where it would read them: not between
double quotes, in `code spans` or in indented examples, which it shows as written.
"""
import os
import re
import sys

# Characters Doxygen gives a meaning in documentation text; each is written as \<char>.
SPECIAL = set('\\@<>&#%$')
DOC_SCOPES = ('file', 'namespace', 'type', 'enum')
NOT_DECLARATIONS = re.compile(
    r'^(#\s*(if|ifdef|ifndef|elif|else|endif|include|pragma|undef|error|warning)\b'
    r'|}|{|(public|protected|private)\s*:)')
TYPE_HEAD = re.compile(r'\b(class|struct|union)\b')
ENUM_HEAD = re.compile(r'\benum\b')
# A member defined outside its class (X::f(, X<T>::operator=(): the comment above it is about the
# definition, and the member has its contract in the class.
QUALIFIED_DEFINITION = re.compile(r'\w+(\s*<[^;{}]*>)?\s*::\s*(~\s*)?(operator\b.*|\w+\s*)\(')
ENUM_CLASS_USE = re.compile(r'^(\s*)QEL_ENUM_CLASS\s*\(\s*\w*\s*,\s*(\w+)\s*,\s*(\w+)\s*\)\s*;(.*)$')
# What an enum class declaration shows: the members QEL_ENUM_CLASS (qelBaseEnum.h) adds to
# qelBaseEnum, less the overrides, which the base lists with their contracts. One line, so that
# line numbers stay. Keep in step with the macro.
ENUM_CLASS_DOC = (
    'class {name} : public ::QELLIB::qelBaseEnum {{ public: '
    '/** The rows; each constant is named as toString() names it. */ '
    'enum Enum : int {{ {rows}(QEL_ENUM_ROW_CONSTANT) }}; '
    '/** The valid values in table order. */ static const int values[]; '
    '/** Holds 0, also where 0 is no row. */ {name}(); '
    '/** Holds value, whether or not a row holds it. */ {name}(int value); '
    '/** Copies the value. */ {name}(const {name}& other); '
    '~{name}() override; '
    '/** Holds value, whether or not a row holds it. */ {name}& operator=(int value); '
    '/** Holds value. */ {name}& operator=(const Enum& value); '
    '/** Copies the value. */ {name}& operator=(const {name}& other); '
    '/** The value of the row so named: an exact match first, then a row name in upper case '
    'against the text as it is; 0 when nothing matches or name is null. */ '
    '{name}& operator=(const char* name); '
    '/** Compares the value. */ bool operator==(const Enum& value) const; '
    '/** Compares the value. */ bool operator!=(const Enum& value) const; '
    '/** Lets the object stand where a constant is expected; writes go to the value. */ '
    'operator Enum&(); '
    '/** Lets the object stand where a constant is expected. */ operator const Enum&() const; '
    '}};')
NAMESPACE_HEAD = re.compile(r'^\s*(inline\s+)?namespace\b|^\s*extern\s+"C"')


def split_code_comment(line, in_block):
    """(code, comment, in_block): comment is the // comment's text after the slashes or None;
    string and character literals and /* */ comments are skipped (their text stays in code, but
    blanked out, so braces in them do not count)."""
    code = []
    i = 0
    n = len(line)
    while i < n:
        if in_block:
            end = line.find('*/', i)
            if end < 0:
                code.append(' ' * (n - i))
                return ''.join(code), None, True
            code.append(' ' * (end + 2 - i))
            i = end + 2
            in_block = False
            continue
        c = line[i]
        if c == '/' and line.startswith('//', i):
            return ''.join(code), line[i + 2:], False
        if c == '/' and line.startswith('/*', i):
            in_block = True
            code.append('  ')
            i += 2
            continue
        if c in '"\'':
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == '\\' else 1
            code.append(c + ' ' * (min(j, n) - i - 1) + (c if j < n else ''))
            i = j + 1
            continue
        code.append(c)
        i += 1
    return ''.join(code), None, in_block


def escape(text):
    """Escapes Doxygen's special characters in prose. Text between double quotes (the pair may span
    lines) and in `code spans` is shown as written by Doxygen, so it stays as it is, unless it ends
    with a backslash; a quote character written '"' opens nothing, nor does a quote without a
    partner."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "'" and text.startswith('\'"\'', i):
            out.append('\'"\'')
            i += 3
            continue
        if c in '"`':
            close = text.find(c, i + 1)
            if close > 0 and c == '"' and text[close - 1] == '\\':
                # Doxygen reads \" as a quote character, so this quote would not end there: the
                # quotes are written as such characters and the text between them as prose.
                out.append('\\"' + escape(text[i + 1:close]) + '\\"')
                i = close + 1
                continue
            if close > 0 and (c == '"' or '\n' not in text[i:close]):
                out.append(text[i:close + 1])
                i = close + 1
                continue
        out.append('\\' + c if c in SPECIAL else c)
        i += 1
    return ''.join(out)


def split_examples(comments):
    """Marks each line of a run of // texts: an indented line that follows a blank or another
    indented line is part of an example, shown verbatim."""
    marks = []
    example = False
    previous_blank = True
    for text in comments:
        body = text[1:] if text.startswith(' ') else text
        blank = body.strip() == ''
        if not blank and body.startswith('    ') and (previous_blank or example):
            example = True
        elif not blank:
            example = False
        marks.append(example and not blank)
        previous_blank = blank
    return marks


def doc_lines(comments):
    """The texts of a run of // lines as documentation, line for line: the prose between examples
    is escaped as a whole, the examples are kept."""
    out = []
    prose = []

    def flush():
        if prose:
            out.extend(escape('\n'.join(prose)).split('\n'))
            prose.clear()

    previous = ''
    for text, example in zip(comments, split_examples(comments)):
        if example:
            flush()
            out.append(text.replace('*/', '* /'))
        elif text.startswith('     ') and previous.strip() and '`' not in text:
            # An indented line right under prose is a line shown apart, in code type.
            flush()
            out.append(' \\n `' + text.strip().replace('*/', '* /') + '` \\n')
        else:
            prose.append(text)
        previous = text
    flush()
    return out


def strip_template(head):
    """The head without a leading access label and template parameter list."""
    head = re.sub(r'^(public|protected|private)\s*:\s*', '', head)
    if not head.startswith('template'):
        return head
    depth = 0
    for i, c in enumerate(head):
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
            if depth == 0:
                return head[i + 1:].strip()
    return head


def analyse(lines):
    """Per line: its code, its // comment (or None), whether it is a preprocessor line, the scope
    kind it starts in, and the namespace/class path there."""
    info = []
    in_block = False
    continued = False
    stack = []  # (kind, name)
    statement = ''
    for line in lines:
        code, comment, in_block_after = split_code_comment(line, in_block)
        preprocessor = continued or (not in_block and code.lstrip().startswith('#'))
        continued = preprocessor and line.rstrip().endswith('\\')
        scope = stack[-1][0] if stack else 'file'
        path = [name for kind, name in stack if kind in ('namespace', 'type') and name]
        info.append({'code': code, 'comment': comment, 'pp': preprocessor, 'scope': scope,
                     'path': path})
        in_block = in_block_after
        if preprocessor:
            continue
        for c in code:
            if c == '{':
                head = strip_template(statement.strip())
                if NAMESPACE_HEAD.search(head):
                    m = re.match(r'\s*(?:inline\s+)?namespace\s+([\w:]+)', head)
                    stack.append(('namespace', m.group(1) if m else ''))
                elif ENUM_HEAD.search(head) and '(' not in head:
                    stack.append(('enum', ''))
                elif TYPE_HEAD.search(head) and '(' not in head.split('<')[0] and '=' not in head:
                    m = re.search(r'\b(?:class|struct|union)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^:]|$)',
                                  head)
                    stack.append(('type', m.group(1) if m else ''))
                else:
                    stack.append(('other', ''))
                statement = ''
            elif c == '}':
                if stack:
                    stack.pop()
                statement = ''
            elif c == ';':
                statement = ''
            else:
                statement += c
        statement += ' '
    return info


def main_class(lines, info, stem):
    """The qualified name of the class named as the file, or None."""
    macro = re.compile(r'^\s*QEL_ENUM_CLASS\s*\(\s*\w*\s*,\s*' + re.escape(stem) + r'\s*,')
    head = re.compile(r'\b(class|struct|union)\s+(\w+\s+)*' + re.escape(stem) + r'\b')
    for entry in info:
        if entry['pp'] or entry['scope'] not in ('file', 'namespace'):
            continue
        code = entry['code']
        if macro.search(code):
            return '::'.join(entry['path'] + [stem])
        if head.search(code) and not code.rstrip().endswith(';'):
            return '::'.join(entry['path'] + [stem])
    return None


def is_declaration(entry):
    code = entry['code'].strip()
    if not code:
        return False
    if entry['pp']:
        return code.startswith('#') and re.match(r'#\s*define\b', code) is not None
    return not NOT_DECLARATIONS.match(code)


COMPARISONS = {'operator==', 'operator!=', 'operator<', 'operator<=', 'operator>', 'operator>=',
               'operator<=>'}


def member_name(code):
    """The name a one-line member function declaration declares; None for anything else and for
    destructors and assignments, which no comment of another member speaks of."""
    code = code.strip()
    if not code.endswith(';') or '(' not in code:
        return None
    m = re.search(r'(operator\s*(\(\)|[^\s(]+)|~?\w+)\s*\(', code)
    if not m:
        return None
    name = re.sub(r'\s+', '', m.group(1))
    if name.startswith('~') or name == 'operator=':
        return None
    return name


def parameters(code):
    """The parameter names of a one-line declaration (a type's last word where none is named)."""
    inner = code[code.find('(') + 1:code.rfind(')')]
    names = set()
    depth = 0
    part = ''
    for c in inner + ',':
        if c in '(<[':
            depth += 1
        elif c in ')>]':
            depth -= 1
        if c == ',' and depth == 0:
            words = re.findall(r'\w+', part.split('=')[0])
            if words:
                names.add(words[-1])
            part = ''
        else:
            part += c
    return names


def family(info, first):
    """The lines after a commented member that its comment covers too: the one-line declarations
    right below it (no blank line or comment between) of its overloads, of members whose names
    extend its name (trim: trimLeft, trimRight), or of further comparisons after a comparison,
    each taking no parameter the commented member does not name (so the comment speaks of it),
    and some parameter when the commented member takes any.
    Copy and move constructors are left out."""
    name = member_name(info[first]['code'])
    if name is None:
        return []
    lines = []
    k = first + 1
    while k < len(info) and info[k]['comment'] is None and not info[k]['pp'] \
            and info[k]['scope'] == 'type':
        other = member_name(info[k]['code'])
        if other is None:
            break
        related = other.startswith(name) or (name in COMPARISONS and other in COMPARISONS)
        copy = other == name and re.search(r'\(\s*(const\s+)?' + re.escape(name) + r'\s*&',
                                           info[k]['code'])
        mine, its = parameters(info[first]['code']), parameters(info[k]['code'])
        if not related or copy or not its <= mine or (mine and not its):
            break
        lines.append(k)
        k += 1
    return lines


def documents(info, i):
    """Whether the comment run that ends above line i documents what starts on line i."""
    if i >= len(info) or info[i]['scope'] not in DOC_SCOPES or not is_declaration(info[i]):
        return False
    if info[i]['pp']:
        return True
    head = ''
    for entry in info[i:i + 6]:
        head += ' ' + entry['code']
        if ';' in entry['code'] or '{' in entry['code']:
            break
    head = head.split('{')[0].split(';')[0]
    return not (info[i]['scope'] in ('file', 'namespace') and QUALIFIED_DEFINITION.search(head))


ACCESS_LABEL = re.compile(r'^\s*(public|protected|private)\s*:')
SENTENCE_END = re.compile(r'[.!?](\s|$)')


def heads_section(info, lines, end):
    """Whether the comment run that ends on line end heads a section: it is in a class, a blank
    line follows, and below that comes a member or its comment, in the same class."""
    if info[end]['scope'] != 'type' or end + 1 >= len(lines) or lines[end + 1].strip():
        return False
    k = end + 1
    while k < len(lines) and not lines[k].strip():
        k += 1
    if k >= len(lines) or info[k]['path'] != info[end]['path'] or info[k]['pp']:
        return False
    if info[k]['comment'] is not None and not info[k]['code'].strip():
        return True
    return info[k]['scope'] == 'type' and is_declaration(info[k])


def section_lines(comments):
    """A section heading as Doxygen lines: one per comment line, then the one for the blank line
    below. The title (the first sentence, without a full stop) opens a \\name block, the rest of
    the text is the section's description, on the blank line, where the block ends and the member
    group opens."""
    text = ' '.join(t.strip() for t in comments if t.strip())
    m = SENTENCE_END.search(text)
    if m:
        title = text[:m.start() + (0 if text[m.start()] == '.' else 1)]
        rest = text[m.end():].strip()
    else:
        title, rest = text, ''
    out = ['/** \\name ' + escape(title).replace('*/', '* /')]
    out += [' *'] * (len(comments) - 1)
    out.append((' * ' + escape(rest).replace('*/', '* /') if rest else '') + ' */ /**@{*/')
    return out


def filter_text(text, path):
    """The filtered text of the header at path (its name tells the class it describes)."""
    lines = text.split('\n')
    trailing_newline = text.endswith('\n')
    if trailing_newline:
        lines.pop()
    info = analyse(lines)
    out = list(lines)

    def comment_only(i):
        return i < len(lines) and info[i]['comment'] is not None and not info[i]['code'].strip() \
            and not info[i]['pp'] and not info[i]['comment'].startswith(('/', '!', '<'))

    # The header's description: the comment run right under `#pragma once`.
    first = 0
    if lines and lines[0].strip() == '#pragma once' and comment_only(1):
        last = 1
        while comment_only(last + 1):
            last += 1
        texts = doc_lines([info[i]['comment'] for i in range(1, last + 1)])
        stem = os.path.splitext(os.path.basename(path))[0]
        owner = main_class(lines, info, stem)
        if owner:
            # One block cannot hold both on one line: the file's mark goes on the blank line after.
            out[0] = '/// \\class ' + owner
            if last + 1 < len(lines) and not lines[last + 1].strip():
                out[last + 1] = '/** \\file */'
        else:
            out[0] = '/// \\file'
        for i, t in zip(range(1, last + 1), texts):
            out[i] = lines[i][:len(lines[i]) - len(lines[i].lstrip())] + '///' + t
        first = last + 1

    # The classes (by path) with a section open: it ends at the next section, access label or '}'.
    open_sections = set()
    i = first
    while i < len(lines):
        entry = info[i]
        if comment_only(i) and entry['scope'] in DOC_SCOPES:
            end = i
            while comment_only(end + 1):
                end += 1
            if heads_section(info, lines, end):
                path = tuple(entry['path'])
                close = '/**@}*/ ' if path in open_sections else ''
                open_sections.add(path)
                texts = section_lines([info[k]['comment'] for k in range(i, end + 1)])
                for k, t in zip(range(i, end + 2), texts):
                    indent = lines[k][:len(lines[k]) - len(lines[k].lstrip())] or \
                        lines[i][:len(lines[i]) - len(lines[i].lstrip())]
                    out[k] = indent + (close if k == i else '') + t
                i = end + 2
                continue
            if documents(info, end + 1):
                texts = doc_lines([info[k]['comment'] for k in range(i, end + 1)])
                for k, t in zip(range(i, end + 1), texts):
                    indent = lines[k][:len(lines[k]) - len(lines[k].lstrip())]
                    out[k] = indent + '///' + t
                raw = [info[k]['comment'] for k in range(i, end + 1)]
                if info[end + 1]['scope'] == 'type' and not any(split_examples(raw)):
                    shared = escape(' '.join(t.strip() for t in raw if t.strip()))
                    for k in family(info, end + 1):
                        out[k] = lines[k].rstrip() + ' /**< ' + shared.replace('*/', '* /') + ' */'
            i = end + 1
            continue
        path = tuple(entry['path'])
        # Only a line that starts in the class itself: a member body's '}' has the class's path too.
        if path in open_sections and not entry['pp'] and entry['scope'] == 'type' \
                and (entry['code'].lstrip().startswith('}') or ACCESS_LABEL.match(entry['code'])):
            indent = len(out[i]) - len(out[i].lstrip())
            out[i] = out[i][:indent] + '/**@}*/ ' + out[i][indent:]
            open_sections.discard(path)
        comment = entry['comment']
        code = entry['code'].rstrip()
        if comment is not None and code.strip() and not entry['pp'] \
                and entry['scope'] in DOC_SCOPES and not comment.startswith(('/', '!', '<')):
            trailing = code.endswith((';', ',')) or entry['scope'] == 'enum'
            if trailing and not code.strip().startswith('}'):
                cut = len(lines[i]) - len(comment) - 2
                out[i] = lines[i][:cut] + '///<' + escape(comment)
        i += 1

    for i, line in enumerate(out):
        m = ENUM_CLASS_USE.match(line)
        if m and not info[i]['pp']:
            out[i] = m.group(1) + ENUM_CLASS_DOC.format(name=m.group(2), rows=m.group(3)) + m.group(4)

    return '\n'.join(out) + ('\n' if trailing_newline else '')


def filter_header(path):
    with open(path, encoding='utf-8', errors='surrogateescape') as f:
        text = f.read()
    sys.stdout.buffer.write(filter_text(text, path).encode('utf-8', errors='surrogateescape'))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: docfilter.py HEADER')
    filter_header(sys.argv[1])
