/*
 * Generates JSON documents, texts, URI references and paths as byte strings. Four of the
 * generators return fixed cases first and then random_count inputs drawn from a Chooser they seed
 * themselves, so a larger random_count appends inputs and keeps the earlier ones. Random JSON
 * grows from Value and Object, which call each other with a falling depth. RandomText draws from
 * the caller's Chooser instead and so shifts what the caller draws next. CodePointSweep makes no
 * random choice.
 */
#include "corpus.h"

#include <string>
#include <vector>

namespace reference {
namespace {

// The lead byte holds the length marker and the top bits, and each later byte holds six more bits
// under 0x80. U+20AC lies below 0x10000, so it gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is
// E2 82 AC. Nothing checks the range, so cp must not exceed 0x10FFFF.
std::string Utf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

// Pieces of text that exercise escaping, decoding and quoting rules.
const std::vector<std::string> kTextPieces = {
    "a",
    "Z",
    "0",
    " ",
    "\"",
    "\\",
    "/",
    "<",
    ">",
    "&",
    "'",
    "%",
    "+",
    "?",
    "#",
    "=",
    ":",
    "@",
    "\t",
    "\n",
    "\r",
    "\b",
    "\f",
    "\a",
    "\v",
    std::string(1, '\0'),
    "\x01",
    "\x1f",
    "\x7f",
    "\xC2\x80",
    "\xC2\x85",
    "\xC2\xA0",
    "\xC2\xAD",
    "\xC3\xA9",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    "\xE2\x82\xAC",
    "\xEF\xBB\xBF",
    "\xEF\xBF\xBD",
    "\xF0\x9F\x98\x80",
    "\xF3\xA0\x80\x81",
    "\xF4\x8F\xBF\xBF",
    "\xE2\x84\xAA",
    "\xC5\xBF",
    "\xFF",
    "\xFE",
    "\x80",
    "\xC0\xAF",
    "\xE2\x82",
    "\xED\xA0\x80",
    "\xF4\x90\x80\x80",
    "\xF0\x9F\x98",
    "\xE3\x80\x80",
};

const std::vector<std::string> kKeys = {
    // the fields of both records, exact and in other letter cases
    "label",
    "LABEL",
    "Label",
    "kovo",
    "KOVO",
    "Kovo",
    "kOvO",
    "\xE2\x84\xAAovo",
    "big",
    "BIG",
    "sub",
    "SUB",
    "\xC5\xBFub",
    "items",
    "ITEMS",
    "Items",
    "name",
    "NAME",
    "flag",
    "small",
    "SMALL",
    "\xC5\xBFmall",
    "ID",
    "id",
    "Id",
    "Timestamp",
    "timestamp",
    "TIMESTAMP",
    "user_message",
    "USER_MESSAGE",
    "user_me\xC5\xBF\xC5\xBF\x61ge",
    "kovoAPI",
    "kovoapi",
    "KOVOAPI",
    "count",
    "Count",
    "entity",
    "Entity",
    "unique_id",
    "UNIQUE_ID",
    "extra",
    "EXTRA",
    // near misses and unknown members
    "labels",
    "labe",
    "kovo ",
    "k\xC3\xB6vo",
    "ite\xE2\x84\xAAs",
    "other",
    "",
    "\xFF",
    // escapes that read as field keys
    "l\\u0061bel",
    "\\u004bovo",
    "\\u212aovo",
    "entit\\u0079",
};

// JSON's grammar accepts every entry; what varies is whether the value fits its target. The
// integers lie on both sides of the signed 32-bit and 64-bit limits, as 2147483647 and 2147483648
// do. 1.0 and 1e2 are whole numbers not written as integers. 1e400 and the 320 nines exceed the
// largest double, about 1.8e308.
const std::vector<std::string> kNumbers = {
    "0",
    "-0",
    "1",
    "-1",
    "7",
    "42",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "18446744073709551616",
    "1.0",
    "1.5",
    "-0.0",
    "1e2",
    "1E2",
    "1e+2",
    "1e-2",
    "0e0",
    "1.7e9",
    "1e400",
    "-1e400",
    "1e99999",
    "0.0000001",
    "123456789012345678901234567890",
    std::string(320, '9'),
    "1." + std::string(300, '0'),
    "0.1e-400",
};

// A JSON string literal with escapes, bad bytes and surrogates.
std::string StringLiteral(Chooser& choose) {
  // Each doubled backslash here is a single one in the document. The surrogate entries include
  // proper pairs, lone halves, two high halves in a row and a high half before a valid pair. The
  // last entry is an escaped backslash followed by the plain letters ud800, so it holds no
  // surrogate.
  static const std::vector<std::string> escapes = {
      "\\\"",
      "\\\\",
      "\\/",
      "\\b",
      "\\f",
      "\\n",
      "\\r",
      "\\t",
      "\\u0000",
      "\\u001f",
      "\\u00e9",
      "\\u2028",
      "\\uFFFD",
      "\\ud83d\\ude00",
      "\\ud800",
      "\\udc00",
      "\\ud800\\ud800",
      "\\ud800\\u0041",
      "\\uDBFF\\uDFFF",
      "\\ud800\\udbff\\udc00",
      "\\\\ud800",
  };
  std::string s = "\"";
  const size_t n = choose.Below(6);
  for (size_t i = 0; i < n; ++i) {
    if (choose.Chance(35)) {
      s += choose.Pick(escapes);
    } else {
      // The unsigned char cast in the test below matters where char is signed: the piece \xFF
      // would otherwise compare as -1, pass for a control byte and become x, and the lone invalid
      // bytes would vanish from the documents.
      std::string piece = choose.Pick(kTextPieces);
      // Raw controls, quotes and backslashes would make most texts malformed.
      if (piece.size() == 1 &&
          (static_cast<unsigned char>(piece[0]) < 0x20 || piece == "\"" || piece == "\\")) {
        piece = "x";
      }
      s += piece;
    }
  }
  return s + "\"";
}

std::string Whitespace(Chooser& choose) {
  static const std::vector<std::string> spaces = {"", "", "", " ", "\n", "\t ", "\r\n"};
  return choose.Pick(spaces);
}

// Lowers only A to Z, by adding 32, so ITEMS and Items match, while the spelling with U+212A is
// compared byte for byte. If kKeys gains another spelling of the list key, this must recognise it,
// or an object could repeat the list.
bool FoldsToItems(const std::string& key) {
  std::string lower;
  for (char c : key) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return lower == "items" || key == "ite\xE2\x84\xAAs";
}

std::string Value(Chooser& choose, int depth);

// Writes zero to five members. Keys are drawn independently, so one object may name a field twice
// or in two letter cases; the list key alone is held to one use per object.
std::string Object(Chooser& choose, int depth) {
  std::string s = "{" + Whitespace(choose);
  const size_t n = choose.Below(6);
  bool has_list = false;
  for (size_t i = 0; i < n; ++i) {
    std::string key = choose.Pick(kKeys);
    // A repeated list member reuses the earlier elements in the reference
    // decoder; the plugin replaces the list, so documents repeat none.
    if (FoldsToItems(key)) {
      if (has_list) key = "other";
      has_list = true;
    }
    if (i > 0) s += "," + Whitespace(choose);
    s += "\"" + key + "\"" + Whitespace(choose) + ":" + Whitespace(choose);
    // Values suited to the field the key names, more often than not.
    if (FoldsToItems(key) && choose.Chance(70)) {
      s += "[";
      const size_t items = choose.Below(4);
      for (size_t k = 0; k < items; ++k) s += (k ? "," : "") + Value(choose, depth - 1);
      s += "]";
    } else {
      s += Value(choose, depth - 1);
    }
  }
  return s + Whitespace(choose) + "}";
}

std::string Value(Chooser& choose, int depth) {
  // Kinds 7 to 9 are the containers. At depth 0 the draw ends at 6, which leaves only scalars, and
  // containers pass depth - 1 to their contents, so the recursion ends. Above depth 0, three
  // values in ten are containers.
  const size_t kind = choose.Below(depth > 0 ? 10 : 7);
  switch (kind) {
    case 0:
    case 1:
      return StringLiteral(choose);
    case 2:
    case 3:
      return choose.Pick(kNumbers);
    case 4:
      return choose.Chance(50) ? "true" : "false";
    case 5:
      return "null";
    case 6:
      return choose.Chance(50) ? "\"true\"" : "\"5\"";
    case 7:
    case 8:
      return Object(choose, depth);
    default: {
      std::string s = "[";
      const size_t n = choose.Below(4);
      for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + Value(choose, depth - 1);
      return s + "]";
    }
  }
}

// Inserts, deletes or replaces a byte, mostly making the text malformed.
std::string Mutate(Chooser& choose, std::string s) {
  static const std::vector<std::string> bytes = {
      "{",    "}",    "[", "]", ",", ":", "\"", "\\", "0",
      "-",    ".",    "e", "t", "n", "x", " ",  "\t", std::string(1, '\0'),
      "\x01", "\xFF", "'", "/",
  };
  // The position may equal s.size(). An insertion or replacement there appends, while a deletion
  // leaves the text as it was, so this also works on an empty s.
  const size_t at = choose.Below(s.size() + 1);
  switch (choose.Below(3)) {
    case 0:
      return s.insert(at, choose.Pick(bytes));
    case 1:
      return at < s.size() ? s.erase(at, 1) : s;
    default:
      return at < s.size() ? s.replace(at, 1, choose.Pick(bytes)) : s + choose.Pick(bytes);
  }
}

}  // namespace

// max_length counts pieces, not bytes: 12 pieces can make 48 bytes. Nothing separates them, so a
// truncated sequence may be completed by its neighbour, as F0 9F 98 followed by the piece 80 forms
// U+1F600.
std::string RandomText(Chooser& choose, size_t max_length) {
  std::string s;
  const size_t n = choose.Below(max_length + 1);
  for (size_t i = 0; i < n; ++i) s += choose.Pick(kTextPieces);
  return s;
}

std::vector<std::string> JsonDocuments(size_t random_count) {
  // The long bracket runs lie on both sides of the 10000 nesting levels that Go's encoding/json
  // accepts. An enclosing object uses up one level, so 9999 arrays inside it still fit and 10000
  // do not. Entries with a zero byte are built with an explicit length, because a plain literal
  // would end at that byte.
  std::vector<std::string> docs = {
      "",
      " ",
      "null",
      " null ",
      "{}",
      "[]",
      "\"text\"",
      "1",
      "true",
      "{\"label\":\"x\"} trailing",
      "{\"label\":\"x\"}{\"label\":\"y\"}",
      "{\"label\":\"x\"}\n",
      "{\"label\":\"x\"",
      "{\"label\"",
      "{\"label\":}",
      "{,}",
      "[1,]",
      "\xEF\xBB\xBF{}",
      "{\"label\":\"a\",\"label\":null}",
      "{\"kovo\":true,\"KOVO\":false,\"kovo\":null}",
      "{\"Label\":\"f\",\"label\":\"e\"}",
      "{\"label\":\"e\",\"LABEL\":\"f\"}",
      "{\"sub\":{\"name\":\"a\"},\"sub\":{\"flag\":true}}",
      "{\"sub\":\"x\",\"label\":\"after\"}",
      "{\"items\":{},\"label\":\"after\"}",
      "{\"items\":[1,\"a\",{\"ID\":\"x\"},null,[],true]}",
      "{\"items\":null}",
      "{\"big\":1e400,\"label\":\"after\"}",
      "{\"unknown\":1e99999}",
      "[{\"label\":\"x\"}]",
      "{\"user_message\":\"m\",\"USER_MESSAGE\":\"n\"}",
      "{\"user_me\xC5\xBF\xC5\xBF\x61ge\":\"m\"}",
      "{\"entity\":{\"unique_id\":5,\"extra\":\"e\"},\"count\":2147483648}",
      std::string(10000, '[') + std::string(10000, ']'),
      std::string(10001, '[') + std::string(10001, ']'),
      "{\"label\":" + std::string(9999, '[') + std::string(9999, ']') + "}",
      "{\"label\":" + std::string(10000, '[') + std::string(10000, ']') + "}",
      "{\"label\":\"" + std::string(1, '\0') + "\"}",
      std::string("{}\0", 3),
      "NaN",
      "-",
      "01",
      "{\"label\":\"a\xFF\xFE\"}",
      "{\"k\xFF\":1}",
      "{\"label\":\"\\ud800\\udc00\\udc00\"}",
  };
  Chooser choose(20240611);
  for (size_t i = 0; i < random_count; ++i) {
    std::string doc = Whitespace(choose) + Value(choose, 3) + Whitespace(choose);
    if (choose.Chance(50)) doc = Object(choose, 3);
    if (choose.Chance(20)) doc = Mutate(choose, doc);
    // Comes after the mutation, so the tail stays intact: a stray word or a second document.
    if (choose.Chance(10)) doc += choose.Chance(50) ? " x" : "{\"label\":\"next\"}";
    docs.push_back(doc);
  }
  return docs;
}

std::vector<std::string> QuoteTexts(size_t random_count) {
  std::vector<std::string> texts = {"", "plain", "\"\\'", std::string("\0", 1)};
  for (const auto& piece : kTextPieces) texts.push_back(piece);
  Chooser choose(7);
  for (size_t i = 0; i < random_count; ++i) texts.push_back(RandomText(choose, 12));
  return texts;
}

// Splits the 1114112 code points into runs of per_text: 2048 gives exactly 544 full texts, while
// 1000 gives 1114 and a last one of 112. With 0 the count never matches, and everything ends up in
// one text.
std::vector<std::string> CodePointSweep(size_t per_text) {
  std::vector<std::string> texts;
  std::string text;
  size_t count = 0;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    text += Utf8(cp);  // surrogates come out as their three (bad) bytes
    if (++count == per_text) {
      texts.push_back(text);
      text.clear();
      count = 0;
    }
  }
  if (!text.empty()) texts.push_back(text);
  return texts;
}

std::vector<std::string> UrlReferences(size_t random_count) {
  std::vector<std::string> urls = {
      "",
      "*",
      ":",
      ":foo",
      "http:",
      "http://",
      "http:///",
      "HTTP://Example.COM/A",
      "mailto:x@y",
      "http:opaque?q#f",
      "file:/etc",
      "file:///etc",
      "//host/path",
      "///path",
      "a:b",
      "1a:b",
      "./a:b",
      "a/b:c",
      "?q",
      "#f",
      "#",
      "?",
      "http://h?",
      "http://h??",
      "http://h?a?",
      "http://u:p@h/",
      "http://u:p:q@h",
      "http://u@v@h",
      "http://@h",
      "http://:@h",
      "http://h:",
      "http://h:80",
      "http://h:8x",
      "http://[::1]",
      "http://[::1]:80",
      "http://[::1",
      "http://::1]",
      "http://[fe80::1%25en0]/",
      "http://[fe80::1%25%65n0]/",
      "http://[fe80::1%en0]/",
      "http://[fe80::1%25en%200]/",
      "http://h%2e/",
      "http://h%25/",
      "http://h%41/",
      "http://a b",
      "http://a\"b/",
      "http://a{b/",
      "http://\xC3\xA9.example/",
      "http://h/%",
      "http://h/%4",
      "http://h/%zz",
      "http://h/a%2Fb",
      "http://h/a b",
      "http://h/a%20b",
      "http://h/\x01",
      "http://h/\x7f",
      "http://h/#\x01",
      "http://h/#%zz",
      "http://h/#a%20b",
      "http://h/#a b",
      "http://h/?q=%zz",
      "http://h/p?q\x01",
      "http://u\x01@h",
      "http://u%zz@h",
      "http://u%40@h",
      "https://user:pa%20ss@h/p",
      "https://us%3Aer:p@h/p",
      "https://u:@h",
      "HtTpS+1.-a://h",
      "http://h/*",
      "/a/../b/./c",
      "a//b",
      "http://h//a//b",
      "http://h/;a=b,c$d&e+f@g:h!i'j(k)l~",
      "http://h/\xE2\x82\xAC?\xE2\x82\xAC#\xE2\x82\xAC",
      "http://h/%E2%82%AC",
      "http://h/%e2%82%ac",
  };
  // Mostly well-formed parts, with a faulty one now and then.
  static const std::vector<std::string> schemes = {
      "http", "https", "HTTPS", "",      "",   "a+b-c.d",   "http", "https",
      "http", "https", "http",  "https", "1x", "s\xC3\xA9", ":",    "h t"};
  // Each entry brings its own @, so the empty one means no user part, while a bare @ is a user
  // part that is present but empty. The ports carry their colon likewise.
  static const std::vector<std::string> users = {"",     "u@",        "u:p@",   "u%40:p%3A@",
                                                 "@",    ":@",        "u{@",    "u%zz@",
                                                 "a@b@", "\xC3\xA9@", "u:p:q@", "u!$&'()*+,;=@"};
  static const std::vector<std::string> hosts = {"h",
                                                 "Example.com",
                                                 "",
                                                 "[::1]",
                                                 "[fe80::1%25en0]",
                                                 "[::1",
                                                 "a b",
                                                 "h%2E",
                                                 "h%25",
                                                 "h%41",
                                                 "\xC3\xA9",
                                                 "h\"",
                                                 "h<>",
                                                 "h|",
                                                 "h^",
                                                 "h!$&'()*+,;=",
                                                 "[a]b",
                                                 "h%zz"};
  static const std::vector<std::string> ports = {"", "", "", ":80", ":8443", ":", ":x", "::80"};
  static const std::vector<std::string> segments = {
      "a", "b c",  "%2F",   "%20", "%zz", "%4",        ".",    "..", "",  "\xC3\xA9", "a:b", ";",
      "@", "$&+,", "!*'()", "~",   "%7e", "%E2%82%AC", "\x01", "{}", "[", "\\",       "*",   "%25"};
  static const std::vector<std::string> queries = {"", "?", "?a=1&b", "?a b", "?%zz", "??", "?#"};
  static const std::vector<std::string> fragments = {"",     "#",     "#f",    "#a b",      "#%20",
                                                     "#%zz", "#\x01", "#!()*", "#\xC3\xA9", "##"};
  Chooser choose(4242);
  for (size_t i = 0; i < random_count; ++i) {
    std::string u;
    const std::string& scheme = choose.Pick(schemes);
    // One time in twenty the colon is left out, so http and //h become http//h, a relative path.
    if (!scheme.empty()) u += scheme + (choose.Chance(95) ? ":" : "");
    if (choose.Chance(75)) {
      u += "//" + (choose.Chance(30) ? choose.Pick(users) : "") + choose.Pick(hosts) +
           choose.Pick(ports);
    }
    const size_t n = choose.Below(4);
    for (size_t k = 0; k < n; ++k) {
      if (k > 0 || choose.Chance(85)) u += "/";
      u += choose.Pick(segments);
    }
    u += choose.Pick(queries) + choose.Pick(fragments);
    urls.push_back(u);
  }
  return urls;
}

std::vector<std::string> Paths(size_t random_count) {
  std::vector<std::string> paths = {"",        "/",     "//",     ".",        "..",
                                    "/..",     "../..", "a/..",   "/a/../..", "a/./b/",
                                    "..a/b..", "/.../", "a//b//", "./../a"};
  static const std::vector<std::string> parts = {"a", "bc", ".",   "..",
                                                 "/", "//", "...", "\xC3\xA9"};
  Chooser choose(99);
  for (size_t i = 0; i < random_count; ++i) {
    std::string p;
    const size_t n = choose.Below(8);
    // Only the slash parts separate, so two dots drawn in a row make a parent step, while a
    // followed by .. makes the ordinary name a.. instead.
    for (size_t k = 0; k < n; ++k) p += choose.Pick(parts);
    paths.push_back(p);
  }
  return paths;
}

}  // namespace reference
