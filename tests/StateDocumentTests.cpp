// The saved-state reader on its own: what it makes of the documents it
// accepts, and which texts it refuses outright.

#include "StateBlob.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>

namespace
{
using Attributes = std::vector<std::pair<std::string, std::string>>;

// Copies the attributes as name and value pairs in stored order. This lets whole lists, including
// their order and any duplicates, be compared with one EXPECT_EQ.
Attributes attributesOf (const StateElement& element)
{
    Attributes result;

    for (const auto& attribute : element.attributes)
        result.emplace_back (attribute.name, attribute.value);

    return result;
}

// For 2 this gives <P n="0"/><P n="1"/>. It is used to reach maximumStateChildren exactly and one
// past it.
std::string childrenWithNumbers (int count)
{
    std::string result;

    for (int i = 0; i < count; ++i)
        result += "<P n=\"" + std::to_string (i) + "\"/>";

    return result;
}

// Each attribute starts with a blank, so the result can follow a tag name directly. The names a0,
// a1 and so on are all distinct, so only the count limit can cause a refusal.
std::string attributesWithNumbers (int count)
{
    std::string result;

    for (int i = 0; i < count; ++i)
        result += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    return result;
}
} // namespace

TEST (StateDocument, ReadsWhatTheInstrumentWrites)
{
    // The value strings are kept exactly as written, with no number parsing or reformatting; the
    // attribute checks below compare them as text.
    const auto document = parseStateDocument ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <GORVANDA>"
                                              "<PARAM id=\"cellar\" value=\"0.2000000029802322\"/>"
                                              "<PARAM id=\"type\" value=\"1.0\"/></GORVANDA>");
    ASSERT_TRUE (document.has_value());

    EXPECT_EQ (document->root.name, "GORVANDA");
    // The root's attributes and its children are held apart: the children come as a flat list next
    // to the root, not inside it.
    EXPECT_TRUE (document->root.attributes.empty());
    ASSERT_EQ (document->children.size(), 2u);
    EXPECT_EQ (document->children[0].name, "PARAM");
    EXPECT_EQ (attributesOf (document->children[0]), (Attributes { { "id", "cellar" }, { "value", "0.2000000029802322" } }));
    EXPECT_EQ (attributesOf (document->children[1]), (Attributes { { "id", "type" }, { "value", "1.0" } }));
}

TEST (StateDocument, ResolvesEveryReferenceXmlKnows)
{
    // The text covers named references, decimal and hexadecimal character references in both quote
    // styles, references to tab, line feed and carriage return, raw UTF-8, and an escaped
    // ampersand.
    const auto document = parseStateDocument ("<R a=\"&amp;&lt;&gt;&quot;&apos;\" b='&#233;&#xE9;&#x1F37A;' c=\"&#9;&#10;&#13;\""
                                              " d=\"K\xc3\xb6lsch &#38;amp;\"/>");
    ASSERT_TRUE (document.has_value());

    // Results are UTF-8 bytes: 233 and xE9 both give the same two bytes, and the five-digit hex
    // reference gives four. "&#38;amp;" ends as "&amp;", so references are resolved once and not
    // again.
    EXPECT_EQ (attributesOf (document->root), (Attributes { { "a", "&<>\"'" },
                                                             { "b", "\xc3\xa9\xc3\xa9\xf0\x9f\x8d\xba" },
                                                             { "c", "\t\n\r" },
                                                             { "d", "K\xc3\xb6lsch &amp;" } }));
}

TEST (StateDocument, AcceptsTheSameShapeWrittenOtherwise)
{
    // The texts vary blanks, quote style, self-closing versus empty elements, and the
    // declaration's fields. They also use lower-case and punctuated names and a '>' inside a
    // value. Leading blanks are accepted here when no declaration follows them.
    const char* const texts[] = {
        "<GORVANDA/>",
        "<GORVANDA></GORVANDA>",
        "<GORVANDA ></GORVANDA >",
        "\n\t <GORVANDA>\r\n  <PARAM\n id = 'gain'\tvalue=\"-6\" />\n</GORVANDA>\n\n",
        "<?xml version='1.0'?><GORVANDA/>",
        "<?xml version=\"1.1\" encoding=\"utf-8\" standalone=\"yes\" ?><GORVANDA/>",
        "<?xml version=\"1.0\"?>\n<GORVANDA/>",
        "<gorvanda x:y=\"\" _z=\"q\"><a-b.c/><_/><p:q/></gorvanda>",
        "<GORVANDA a=\">\"/>",
    };

    for (const auto* text : texts)
        EXPECT_TRUE (parseStateDocument (text).has_value()) << text;
}

TEST (StateDocument, RefusesAnythingOutsideTheSavedShape)
{
    // Each text is paired with a label for failure messages. The second member is std::string
    // because some texts are built at run time.
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "only blanks", " \n " },
        { "only a declaration", "<?xml version=\"1.0\"?>" },
        { "text", "gain=-6" },
        { "processing instruction after the declaration", "<?xml version=\"1.0\"?><?x?><GORVANDA/>" },
        { "processing instruction in the root", "<GORVANDA><?x?>a</GORVANDA>" },
        { "processing instruction after the root", "<GORVANDA/><?x?>" },
        { "text in the root", "<GORVANDA>x</GORVANDA>" },
        { "text after the root", "<GORVANDA/>x" },
        { "a second root", "<GORVANDA/><GORVANDA/>" },
        { "comment", "<GORVANDA><!-- c --></GORVANDA>" },
        { "CDATA", "<GORVANDA><![CDATA[x]]></GORVANDA>" },
        { "document type", "<!DOCTYPE GORVANDA><GORVANDA/>" },
        { "declaration after blanks", " <?xml version=\"1.0\"?><GORVANDA/>" },
        { "byte order mark", "\xef\xbb\xbf<GORVANDA/>" },
        { "declaration without version", "<?xml encoding=\"UTF-8\"?><GORVANDA/>" },
        { "declaration of version 2", "<?xml version=\"2.0\"?><GORVANDA/>" },
        { "declaration fields out of order", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><GORVANDA/>" },
        { "other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GORVANDA/>" },
        { "unclosed declaration", "<?xml version=\"1.0\"<GORVANDA/>" },
        { "unclosed root", "<GORVANDA><PARAM id=\"gain\"/>" },
        { "other closing tag", "<GORVANDA></GORVANDAS>" },
        { "closing tag in other case", "<GORVANDA></gorvanda>" },
        { "child with content", "<GORVANDA><PARAM id=\"gain\">-6</PARAM></GORVANDA>" },
        { "child with an end tag", "<GORVANDA><PARAM id=\"gain\"></PARAM></GORVANDA>" },
        { "grandchild", "<GORVANDA><PARAM><X/></PARAM></GORVANDA>" },
        { "repeated attribute", "<GORVANDA><PARAM id=\"cellar\" value=\"0.5\" value=\"0.9\"/></GORVANDA>" },
        { "repeated id", "<GORVANDA><PARAM id=\"mode\" id=\"mode\" value=\"1\"/></GORVANDA>" },
        { "repeated root attribute", "<GORVANDA a=\"1\" a=\"1\"/>" },
        { "attribute name starting with a digit", "<GORVANDA><PARAM 1d=\"x\"/></GORVANDA>" },
        { "tag name starting with a digit", "<GORVANDA><1PARAM/></GORVANDA>" },
        { "tag name with a bad character", "<GORVANDA><PA$RAM/></GORVANDA>" },
        { "non-ASCII name", "<GORVANDA><P\xc3\x84RAM/></GORVANDA>" },
        { "attribute without a value", "<GORVANDA><PARAM id/></GORVANDA>" },
        { "unquoted value", "<GORVANDA><PARAM id=gain/></GORVANDA>" },
        { "attributes run together", "<GORVANDA><PARAM id=\"a\"value=\"1\"/></GORVANDA>" },
        { "unterminated value", "<GORVANDA><PARAM id=\"gain/></GORVANDA>" },
        { "less-than sign in a value", "<GORVANDA><PARAM id=\"a<b\"/></GORVANDA>" },
        { "bare ampersand", "<GORVANDA><PARAM id=\"a&b\"/></GORVANDA>" },
        { "undeclared entity", "<GORVANDA><PARAM id=\"gain\" value=\"&minus6;\"/></GORVANDA>" },
        { "reference without semicolon", "<GORVANDA a=\"&#65\"/>" },
        { "reference without digits", "<GORVANDA a=\"&#;\"/>" },
        { "reference to NUL", "<GORVANDA a=\"&#0;\"/>" },
        { "reference to a control character", "<GORVANDA a=\"&#27;\"/>" },
        { "reference to a surrogate", "<GORVANDA a=\"&#xD800;\"/>" },
        { "reference past Unicode", "<GORVANDA a=\"&#x110000;\"/>" },
        { "reference with a huge number", "<GORVANDA a=\"&#99999999999999999999999;\"/>" },
        { "upper-case hexadecimal marker", "<GORVANDA a=\"&#X41;\"/>" },
        { "literal tab in a value", "<GORVANDA a=\"\t\"/>" },
        { "literal line break in a value", "<GORVANDA a=\"\n\"/>" },
        { "invalid UTF-8", "<GORVANDA a=\"\xff\xfe\"/>" },
        { "overlong UTF-8", "<GORVANDA a=\"\xc0\xaf\"/>" },
        { "encoded surrogate", "<GORVANDA a=\"\xed\xa0\x80\"/>" },
        { "truncated UTF-8", "<GORVANDA a=\"\xe2\x82" },
        { "non-character U+FFFE", "<GORVANDA a=\"\xef\xbf\xbe\"/>" },
        { "deep nesting", "<GORVANDA>" + juce::String::repeatedString ("<a>", 20000).toStdString() },
        { "too many children", "<GORVANDA>" + childrenWithNumbers ((int) maximumStateChildren + 1) + "</GORVANDA>" },
        { "too many attributes", "<GORVANDA><PARAM" + attributesWithNumbers ((int) maximumStateAttributes + 1) + "/></GORVANDA>" },
    };

    for (const auto& [what, text] : cases)
        EXPECT_FALSE (parseStateDocument (text).has_value()) << what;
}

TEST (StateDocument, HoldsAsManyChildrenAndAttributesAsItsLimitsAllow)
{
    // The document sits exactly at both limits: as many root attributes and as many children as
    // allowed, and it must parse.
    const auto many = parseStateDocument ("<GORVANDA" + attributesWithNumbers ((int) maximumStateAttributes) + ">"
                                          + childrenWithNumbers ((int) maximumStateChildren) + "</GORVANDA>");
    ASSERT_TRUE (many.has_value());
    EXPECT_EQ (many->root.attributes.size(), maximumStateAttributes);
    EXPECT_EQ (many->children.size(), maximumStateChildren);
    // The last child's n equals the count minus one, so no child was dropped or reordered on the
    // way to the limit.
    EXPECT_EQ (many->children.back().attributes[0].value, std::to_string (maximumStateChildren - 1));
}

TEST (StateDocument, ReadsLargeValuesInOnePass)
{
    // Eight megabytes in one value, read like any other.
    const std::string value (8 << 20, 'x');
    // 8 << 20 is 8,388,608 bytes of 'x' in a single attribute value.
    const auto document = parseStateDocument ("<GORVANDA><PARAM id=\"note\" value=\"" + value + "\"/></GORVANDA>");

    ASSERT_TRUE (document.has_value());
    // attributes[1] is value, after id. An equal size shows the value came through whole.
    EXPECT_EQ (document->children[0].attributes[1].value.size(), value.size());
}

TEST (StateBlobText, FindsTheTextBehindTheHeader)
{
    // A missing text means the blob must be refused.
    struct Case
    {
        const char* what;
        // Blobs are built with the s literal suffix, so the zero bytes in the header and after the
        // text stay part of the string. A plain literal would stop at the first zero.
        std::string blob;
        std::optional<std::string> text;
    };

    using namespace std::string_literals;

    // The length is read little-endian, so "\x03\0\0\x80" is 0x80000003. The text ends at the
    // declared length, the first zero byte or the end of the data, whichever comes first: a length
    // of 2 gives "<a". Refused cases have nothing after the header, other magic, a zero or top-bit
    // length, or no text before the zero.
    const Case cases[] = {
        { "as written", "VC2!\x03\0\0\0<a>\0"s, "<a>" },
        { "without the zero byte", "VC2!\x03\0\0\0<a>"s, "<a>" },
        { "length beyond the data", "VC2!\xff\xff\0\0<a>\0"s, "<a>" },
        { "stops at the first zero", "VC2!\x06\0\0\0<a>\0<b"s, "<a>" },
        { "bytes after the length ignored", "VC2!\x02\0\0\0<a>\0"s, "<a" },
        { "eight bytes", "VC2!\x01\0\0\0"s, std::nullopt },
        { "other magic", "VC3!\x03\0\0\0<a>\0"s, std::nullopt },
        { "length zero", "VC2!\0\0\0\0<a>\0"s, std::nullopt },
        { "length with its top bit set", "VC2!\x03\0\0\x80<a>\0"s, std::nullopt },
        { "no text before the zero", "VC2!\x03\0\0\0\0<a>"s, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto text = stateBlobText (c.blob.data(), (int) c.blob.size());
        // Presence is compared first; the contents are compared only when both sides have a text.
        EXPECT_EQ (text.has_value(), c.text.has_value()) << c.what;

        if (text && c.text)
        {
            EXPECT_EQ (std::string (*text), *c.text) << c.what;
        }
    }

    // A null pointer is refused even when a positive size comes with it.
    EXPECT_FALSE (stateBlobText (nullptr, 100).has_value());
}
