#!/usr/bin/env python3
"""scripts/docfilter.py: header snippets in, the text Doxygen reads out. Standard library only.

    python3 tests/docs/test_docfilter.py
"""
import pathlib
import sys
import textwrap
import unittest

# The filter lives in the source tree, which the test leaves as it found it.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'scripts'))
import docfilter  # noqa: E402


def snippet(text):
    return textwrap.dedent(text).lstrip('\n')


# The expected output of a case whose input passes unchanged.
UNCHANGED = None

# (name, header file name, input, expected output). Each case is one comment form or edge.
CASES = [
    ('header comment describes the class named as the file', 'qelThing.h', '''
        #pragma once
        // A thing.
        // It holds <bytes> & more.

        namespace QELLIB
        {
        class QEL_API qelThing
        {
        };
        }
        ''', '''
        /// \\class QELLIB::qelThing
        /// A thing.
        /// It holds \\<bytes\\> \\& more.
        /** \\file */
        namespace QELLIB
        {
        class QEL_API qelThing
        {
        };
        }
        '''),
    ('header comment of a header without its class describes the file', 'qelMacros.h', '''
        #pragma once
        // Helper macros.

        #define QEL_X 1
        ''', '''
        /// \\file
        /// Helper macros.

        #define QEL_X 1
        '''),
    ('header comment of a class in a nested namespace names its path', 'qelHash.h', '''
        #pragma once
        // Hashes.

        namespace QELLIB
        {
        namespace hash
        {
        class qelHash : public qelBase
        {
        };
        }
        }
        ''', '''
        /// \\class QELLIB::hash::qelHash
        /// Hashes.
        /** \\file */
        namespace QELLIB
        {
        namespace hash
        {
        class qelHash : public qelBase
        {
        };
        }
        }
        '''),
    ('comment run above a member documents it', 'x.h', '''
        class A
        {
        public:
            // Opens the file.
            // False when it is missing.
            bool open(const char* path);
        };
        ''', '''
        class A
        {
        public:
            /// Opens the file.
            /// False when it is missing.
            bool open(const char* path);
        };
        '''),
    ('comment above a declaration at namespace scope and above a #define', 'x.h', '''
        namespace N
        {
        // The answer.
        int answer();
        }
        // On.
        #define QEL_ON 1
        ''', '''
        namespace N
        {
        /// The answer.
        int answer();
        }
        /// On.
        #define QEL_ON 1
        '''),
    ('comment after a declaration becomes a member comment', 'x.h', '''
        class A
        {
            int size(); // in bytes
            enum E
            {
                ONE = 1, // the first
                TWO // the second
            };
        }; // not after a closing brace
        ''', '''
        class A
        {
            int size(); ///< in bytes
            enum E
            {
                ONE = 1, ///< the first
                TWO ///< the second
            };
        }; // not after a closing brace
        '''),
    ('a comment covers the overloads and extended names right below it', 'x.h', '''
        class A
        {
        public:
            // Removes blanks.
            void trim();
            void trimLeft();
            void trimRight();
            // Compares.
            bool operator==(const A& other) const;
            bool operator!=(const A& other) const;
            bool operator<(const A& other) const;
        };
        ''', '''
        class A
        {
        public:
            /// Removes blanks.
            void trim();
            void trimLeft(); /**< Removes blanks. */
            void trimRight(); /**< Removes blanks. */
            /// Compares.
            bool operator==(const A& other) const;
            bool operator!=(const A& other) const; /**< Compares. */
            bool operator<(const A& other) const; /**< Compares. */
        };
        '''),
    ('the family stops at a parameter the comment does not name, at a copy, at another name', 'x.h', '''
        class A
        {
        public:
            // The text's index.
            bool find(const char* text, int start, int& index);
            bool find(const char* text, int& index);
            bool find(char c, int& index);
            // A copy.
            A(const A& other);
            A(A&& other) noexcept;
            // Size.
            int size();
            int count();
            // Takes value.
            void set(int value);
            void setAll();
        };
        ''', '''
        class A
        {
        public:
            /// The text's index.
            bool find(const char* text, int start, int& index);
            bool find(const char* text, int& index); /**< The text's index. */
            bool find(char c, int& index);
            /// A copy.
            A(const A& other);
            A(A&& other) noexcept;
            /// Size.
            int size();
            int count();
            /// Takes value.
            void set(int value);
            void setAll();
        };
        '''),
    ('comments that document nothing stay plain', 'x.h', '''
        // Followed by a blank line.

        int f();
        // Above a conditional.
        #ifdef X
        int g();
        #endif
        // Above a definition outside its class.
        inline int A::size() const
        {
            // Inside a body.
            return 1;
        }
        ''', UNCHANGED),
    ('comment markers in strings and block comments are not comments', 'x.h', '''
        class A
        {
            const char* url = "http://host"; // the default
            /* { */ int b; // braces in a block comment do not count
            char c = '{'; // nor in a character
        };
        ''', '''
        class A
        {
            const char* url = "http://host"; ///< the default
            /* { */ int b; ///< braces in a block comment do not count
            char c = '{'; ///< nor in a character
        };
        '''),
    ('escaping: prose escaped; quoted text, code spans and a quote character kept', 'x.h', '''
        class A
        {
            // Maps <a> & #1 to "<b> & #2", `x<y>` too; '"' opens no quote: <c>.
            int map();
            // A lone " quote escapes <d>.
            int lone();
        };
        ''', '''
        class A
        {
            /// Maps \\<a\\> \\& \\#1 to "<b> & #2", `x<y>` too; '"' opens no quote: \\<c\\>.
            int map();
            /// A lone " quote escapes \\<d\\>.
            int lone();
        };
        '''),
    ('a quoted text ending in a backslash is written with quote characters, its text escaped', 'x.h', '''
        class A
        {
            // "a\\b\\" and "a\\b" both give "<a>\\".
            int parent();
        };
        ''', '''
        class A
        {
            /// \\"a\\\\b\\\\\\" and "a\\b" both give \\"\\<a\\>\\\\\\".
            int parent();
        };
        '''),
    ('indented examples stay as written; an indented line under prose is shown apart', 'x.h', '''
        class A
        {
            // For example:
            //
            //     a<b> && c; /* note */
            //     d();
            // Or, under prose:
            //      e<f>
            int run();
        };
        ''', '''
        class A
        {
            /// For example:
            ///
            ///     a<b> && c; /* note * /
            ///     d();
            /// Or, under prose:
            /// \\n `e<f>` \\n
            int run();
        };
        '''),
    ('QEL_ENUM_CLASS becomes the class it declares', 'x.h', '''
        class A
        {
        public:
            // The colour.
            QEL_ENUM_CLASS(QEL_API, Colour, COLOUR_ROWS);
        };
        ''', '''
        class A
        {
        public:
            /// The colour.
            ''' + docfilter.ENUM_CLASS_DOC.format(name='Colour', rows='COLOUR_ROWS') + '''
        };
        '''),
    ('a comment run with a blank line below heads a section up to the next one', 'x.h', '''
        class A
        {
        public:
            // Not part of a section.
            A();

            // Sizes.

            // In bytes.
            int size();

            // Listings. The entries
            // of a folder.

            void list();
        };
        ''', '''
        class A
        {
        public:
            /// Not part of a section.
            A();

            /** \\name Sizes
             */ /**@{*/
            /// In bytes.
            int size();

            /**@}*/ /** \\name Listings
             *
             * The entries of a folder. */ /**@{*/
            void list();
        /**@}*/ };
        '''),
    ('a section ends at an access label, not at the end of a nested class', 'x.h', '''
        class A
        {
        public:
            // Parts: <all> of them!

            struct Part
            {
                int x; // the place
            };
            void add(); // one more

        private:
            int mCount;
        };
        ''', '''
        class A
        {
        public:
            /** \\name Parts: \\<all\\> of them!
             */ /**@{*/
            struct Part
            {
                int x; ///< the place
            };
            void add(); ///< one more

        /**@}*/ private:
            int mCount;
        };
        '''),
    ('a section runs past the closing brace of a member body written in the class', 'x.h', '''
        class A
        {
        public:
            // Access.

            int get() const
            {
                return mValue;
            }
            void set(int value) { mValue = value; }
        };
        ''', '''
        class A
        {
        public:
            /** \\name Access
             */ /**@{*/
            int get() const
            {
                return mValue;
            }
            void set(int value) { mValue = value; }
        /**@}*/ };
        '''),
    ('outside a class a comment with a blank line below stays plain, the one under it documents', 'x.h', '''
        namespace N
        {
        // Notes on what follows.

        // The answer.
        int answer();
        }
        ''', '''
        namespace N
        {
        // Notes on what follows.

        /// The answer.
        int answer();
        }
        '''),
    ('a blank line under a comment with no member below, or outside a class, heads nothing', 'x.h', '''
        namespace N
        {
        // Namespace notes.

        int f();
        class A
        {
        public:
            int g();

            // Closing notes.

        };
        }
        ''', UNCHANGED),
]


class DocFilterTest(unittest.TestCase):
    def test_cases(self):
        for name, header, given, expected in CASES:
            with self.subTest(name):
                given = snippet(given)
                expected = given if expected is UNCHANGED else snippet(expected)
                got = docfilter.filter_text(given, header)
                self.assertEqual(got, expected)
                # Doxygen's warnings point at the header's own lines.
                self.assertEqual(got.count('\n'), given.count('\n'))

    def test_line_end_and_bytes_kept(self):
        # No newline at the end stays none; bytes that are not UTF-8 pass through.
        given = 'int a; // \udcff x'
        self.assertEqual(docfilter.filter_text(given, 'x.h'), 'int a; ///< \udcff x')


if __name__ == '__main__':
    unittest.main()
