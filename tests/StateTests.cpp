// The state blob a host stores in its project: its layout, the round trip,
// partial and odd documents, and blobs that must be ignored.

#include "Parameters.h"
#include "StateBlob.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace
{
juce::MemoryBlock saveState (GorvandaProcessor& processor)
{
    // Each call returns a new block filled by getStateInformation.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restoreState (GorvandaProcessor& processor, const juce::MemoryBlock& blob)
{
    // The processor gets the block's bytes and its size, converted to int.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// "VC2!", the declared text length, the text, and (optionally) the zero byte.
juce::MemoryBlock blobWithText (const std::string& text, bool terminatingZero = true, std::optional<juce::uint32> declaredLength = {})
{
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    // swapIfBigEndian reorders only on big-endian machines, so the four bytes appended are
    // little-endian everywhere. declaredLength lets a case write a length that disagrees with the
    // text.
    const auto length = juce::ByteOrder::swapIfBigEndian (declaredLength.value_or ((juce::uint32) text.size()));
    blob.append (&length, 4);
    blob.append (text.data(), text.size());

    // Appending the empty literal with size 1 writes its terminating zero byte.
    if (terminatingZero)
        blob.append ("", 1);

    return blob;
}

std::string document (const std::string& body, const std::string& root = "GORVANDA")
{
    // The declaration, a blank, then the root: the same single-line start the first test expects
    // of the instrument's own saves.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + body + "</" + root + ">";
}

std::string xmlTextOf (const juce::MemoryBlock& blob)
{
    // Skips the 8-byte header and leaves out the final zero, so a blob holds 9 bytes more than its
    // text.
    return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

void setPlain (GorvandaProcessor& processor, const char* id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    // The plain value is converted through the parameter's range to 0..1 and set with host
    // notification, as a host edit would be.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float plain (GorvandaProcessor& processor, const char* id)
{
    // Reads the plain, unnormalised value, so tests can compare against numbers like -6 dB
    // directly.
    return processor.apvts.getRawParameterValue (id)->load();
}

std::vector<float> allValues (GorvandaProcessor& processor)
{
    // Collects normalised values in getParameters order, so comparing two vectors compares every
    // parameter at once.
    std::vector<float> values;

    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());

    return values;
}

// A processor moved away from every default, so that "unchanged" is visible.
void moveEveryParameter (GorvandaProcessor& processor)
{
    // All twelve ids are set. The gain of -9.5 is the value the cases below expect when a
    // document's gain is ignored.
    setPlain (processor, ParamIds::type, 2.0f);
    setPlain (processor, ParamIds::mode, 1.0f);
    setPlain (processor, ParamIds::pressure, 0.9f);
    setPlain (processor, ParamIds::length, 5.0f);
    setPlain (processor, ParamIds::roughness, 0.7f);
    setPlain (processor, ParamIds::fizz, 0.1f);
    setPlain (processor, ParamIds::vowel, 0.75f);
    setPlain (processor, ParamIds::opening, 0.05f);
    setPlain (processor, ParamIds::throat, -0.6f);
    setPlain (processor, ParamIds::release, 1.2f);
    setPlain (processor, ParamIds::cellar, 0.65f);
    setPlain (processor, ParamIds::gain, -9.5f);
}
} // namespace

TEST (State, BlobHoldsTheParametersAsSingleLineXml)
{
    GorvandaProcessor processor;
    const auto blob = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    // More than 9 bytes means at least one byte of text besides the 8-byte header and the zero.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (std::string (static_cast<const char*> (blob.getData()), 4), "VC2!");
    // The declared length counts only the text: neither the header nor the final zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = xmlTextOf (blob);
    // rfind from position 0 can only match at the start, so this checks that the text begins with
    // this prefix.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <GORVANDA><PARAM id=\"cellar\" value=", 0), 0u) << text;
    // The last 13 characters are "/>" (2) followed by "</GORVANDA>" (11).
    EXPECT_EQ (text.substr (text.size() - 13), "/></GORVANDA>");
    EXPECT_EQ (text.find ('\n'), std::string::npos);

    // The ids are in alphabetical order.
    const char* order[] = { "cellar", "fizz", "gain", "length", "mode", "opening",
                            "pressure", "release", "roughness", "throat", "type", "vowel" };
    size_t position = 0;

    for (auto* id : order)
    {
        // Each search starts just past the previous match, so the children must appear in this
        // order, and each value attribute must directly follow its id.
        const auto found = text.find ("<PARAM id=\"" + std::string (id) + "\" value=\"", position);
        ASSERT_NE (found, std::string::npos) << id;
        position = found + 1;
    }
}

TEST (State, RoundTripRestoresEveryParameterAndSavesTheSameBytes)
{
    GorvandaProcessor original;
    moveEveryParameter (original);

    const auto first = saveState (original);
    // Saving must be deterministic: two saves with no change in between give identical blobs.
    EXPECT_EQ (saveState (original), first) << "saving twice must give the same bytes";

    GorvandaProcessor restored;
    restoreState (restored, first);

    EXPECT_EQ (allValues (restored), allValues (original));
    // The restored instance must write the very same bytes, not just equal values.
    EXPECT_EQ (saveState (restored), first);
}

TEST (State, ParametersTheDocumentLeavesOutKeepTheirValues)
{
    GorvandaProcessor processor;
    moveEveryParameter (processor);
    const auto before = allValues (processor);

    // This document sets gain alone.
    restoreState (processor, blobWithText (document ("<PARAM id=\"gain\" value=\"-6\"/>")));

    EXPECT_FLOAT_EQ (plain (processor, ParamIds::gain), -6.0f);

    auto expected = before;
    // Every entry except the one at index 11 must match the values from before. That entry is read
    // back from the processor, and the gain check above pins its value.
    expected[11] = processor.getParameters()[11]->getValue();
    EXPECT_EQ (allValues (processor), expected);

    // The next save still carries every value, so restoring it changes nothing.
    const auto saved = saveState (processor);
    // The saved text is parsed with JUCE's own XML reader, separate from the instrument's reader.
    const auto xml = juce::parseXML (juce::String (xmlTextOf (saved)));
    ASSERT_NE (xml, nullptr);
    // Twelve children, one per parameter, even though the restored document listed only one.
    EXPECT_EQ (xml->getNumChildElements(), 12);

    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");

    GorvandaProcessor fresh;
    restoreState (fresh, saved);
    EXPECT_EQ (allValues (fresh), allValues (processor));
}

TEST (State, OddButReadableDocumentsAreRestoredAsFarAsTheyGo)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        const char* id;
        float expected;
    };

    const auto gainDocument = document ("<PARAM id=\"gain\" value=\"-6\"/>");

    // An expectation of -9.5 means the value set by moveEveryParameter was kept, and 0 is gain's
    // default. 99 is clamped to 6. The exponent 4294967297 does not fit in 32 bits, and -1e39 lies
    // beyond float's range of about 3.4e38.
    const Case cases[] = {
        { "value missing: the default", blobWithText (document ("<PARAM id=\"gain\"/>")), ParamIds::gain, 0.0f },
        { "value out of range: clamped", blobWithText (document ("<PARAM id=\"gain\" value=\"99\"/>")), ParamIds::gain, 6.0f },
        { "any element name", blobWithText (document ("<KNOB id=\"gain\" value=\"-6\"/>")), ParamIds::gain, -6.0f },
        { "later duplicate wins", blobWithText (document ("<PARAM id=\"gain\" value=\"-3\"/><PARAM id=\"gain\" value=\"-12\"/>")), ParamIds::gain, -12.0f },
        { "root tag in lower case", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\"/>", "gorvanda")), ParamIds::gain, -6.0f },
        { "no terminating zero", blobWithText (gainDocument, false), ParamIds::gain, -6.0f },
        { "length field beyond the data", blobWithText (gainDocument, true, 100000), ParamIds::gain, -6.0f },
        { "value not a number: kept", blobWithText (document ("<PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"fizz\" value=\"0.5\"/>")), ParamIds::gain, -9.5f },
        { "value not a number at all: kept", blobWithText (document ("<PARAM id=\"gain\" value=\"laut\"/>")), ParamIds::gain, -9.5f },
        { "value too large for a float: kept", blobWithText (document ("<PARAM id=\"gain\" value=\"1e4294967297\"/>")), ParamIds::gain, -9.5f },
        { "value just past the float's range: kept", blobWithText (document ("<PARAM id=\"gain\" value=\"-1e39\"/>")), ParamIds::gain, -9.5f },
        { "value in blanks", blobWithText (document ("<PARAM id=\"gain\" value=\" -6 \"/>")), ParamIds::gain, -6.0f },
        { "value from a character reference", blobWithText (document ("<PARAM id=\"gain\" value=\"&#45;6\"/>")), ParamIds::gain, -6.0f },
        { "single quotes and blanks", blobWithText (document ("\n  <PARAM id = 'gain'\tvalue='-6' />\n")), ParamIds::gain, -6.0f },
        { "value infinite: kept", blobWithText (document ("<PARAM id=\"gain\" value=\"-inf\"/><PARAM id=\"fizz\" value=\"0.5\"/>")), ParamIds::gain, -9.5f },
        { "unknown children are harmless", blobWithText (document ("<NOTE id=\"x\" value=\"1\"/><PARAM id=\"gain\" value=\"-6\"/>")), ParamIds::gain, -6.0f },
    };

    // Each case gets its own processor moved away from its defaults, so "kept", "default" and
    // "set" give different values.
    for (const auto& c : cases)
    {
        GorvandaProcessor processor;
        moveEveryParameter (processor);
        restoreState (processor, c.blob);
        // Each case checks one parameter's plain value to within 1e-6, and the case's label is
        // printed on failure.
        EXPECT_NEAR (plain (processor, c.id), c.expected, 1.0e-6f) << c.what;
    }
}

TEST (State, RootTagKeepsTheLetterCaseItWasRestoredWith)
{
    GorvandaProcessor processor;
    restoreState (processor, blobWithText (document ("<PARAM id=\"gain\" value=\"-6\"/>", "gorvanda")));

    const auto text = xmlTextOf (saveState (processor));
    // The root is written back in the letter case it was read with.
    EXPECT_NE (text.find ("<gorvanda>"), std::string::npos);
    EXPECT_NE (text.find ("</gorvanda>"), std::string::npos);
}

TEST (State, BlobsThatAreNotOurStateChangeNothing)
{
    // 20000 nested open tags with no closing tags.
    const auto deepNesting = juce::String::repeatedString ("<a>", 20000).toStdString();

    // Two documents whose DOCTYPE defines entities: one entity that refers to itself, and a chain
    // that multiplies its text eightfold at each level. The gain in the second document must not
    // be applied either.
    const auto entityLoop = std::string ("<?xml version=\"1.0\"?><!DOCTYPE GORVANDA [<!ENTITY a \"&a;&a;\">]>"
                                         "<GORVANDA><PARAM id=\"gain\" value=\"&a;\"/></GORVANDA>");
    const auto laughs = std::string ("<!DOCTYPE GORVANDA [<!ENTITY l \"lol\"><!ENTITY l2 \"&l;&l;&l;&l;&l;&l;&l;&l;\">"
                                     "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">]><GORVANDA><PARAM id=\"gain\" value=\"-6\" x=\"&l3;\"/></GORVANDA>");
    const auto valid = document ("<PARAM id=\"gain\" value=\"-6\"/>");

    // A fixed seed makes the noise the same bytes on every run.
    std::mt19937 random (1234);
    std::string noise (300, '\0');

    // Each byte is the low eight bits of one generator output.
    for (auto& c : noise)
        c = (char) (random() & 0xff);

    // "other magic" changes the fourth header byte. "truncated" cuts the blob to half its size.
    // 0x80000010 sets the length's top bit. The last case has 300 gain children and must not be
    // applied in part.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock ("VC2!\x01\0\0\0", 8) },
        { "other magic", [&] { auto b = blobWithText (valid); static_cast<char*> (b.getData())[3] = '?'; return b; }() },
        { "length zero", blobWithText (valid, true, 0) },
        { "length with its top bit set", blobWithText (valid, true, 0x80000010u) },
        { "truncated", [&] { auto b = blobWithText (valid); b.setSize (b.getSize() / 2); return b; }() },
        { "random bytes", juce::MemoryBlock (noise.data(), noise.size()) },
        { "random text", blobWithText (noise) },
        { "invalid UTF-8", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\" name=\"\xff\xfe\"/>")) },
        { "other encoding", blobWithText ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GORVANDA><PARAM id=\"gain\" value=\"-6\"/></GORVANDA>") },
        { "self-referencing entity", blobWithText (entityLoop) },
        { "entity expansion", blobWithText (laughs) },
        { "deep nesting", blobWithText ("<GORVANDA>" + deepNesting) },
        { "deep nesting inside a child", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\">" + deepNesting + "</PARAM>")) },
        { "other root tag", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\"/>", "OTHERSYNTH")) },
        { "not XML", blobWithText ("gain=-6") },
        { "unclosed root", blobWithText ("<GORVANDA><PARAM id=\"gain\" value=\"-6\"/>") },
        { "processing instruction followed by text", blobWithText ("<GORVANDA><?x?>a</GORVANDA>") },
        { "processing instruction before the root", blobWithText ("<?xml version=\"1.0\"?><?x?><GORVANDA><PARAM id=\"gain\" value=\"-6\"/></GORVANDA>") },
        { "repeated value attribute", blobWithText (document ("<PARAM id=\"cellar\" value=\"0.5\" value=\"0.9\"/>")) },
        { "repeated id attribute", blobWithText (document ("<PARAM id=\"mode\" id=\"mode\" value=\"0\"/>")) },
        { "text in the root", blobWithText ("<GORVANDA>x</GORVANDA>") },
        { "text beside a parameter", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\"/>x")) },
        { "attribute name starting with a digit", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\" 1d=\"x\"/>")) },
        { "tag name starting with a digit", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\"/><1PARAM/>")) },
        { "undeclared entity", blobWithText (document ("<PARAM id=\"gain\" value=\"&minus6;\"/>")) },
        { "comment", blobWithText (document ("<!-- -6 dB --><PARAM id=\"gain\" value=\"-6\"/>")) },
        { "parameter with content", blobWithText (document ("<PARAM id=\"gain\">-6</PARAM>")) },
        { "too many children", blobWithText (document (juce::String::repeatedString ("<PARAM id=\"gain\" value=\"-6\"/>", 300).toStdString())) },
    };

    // Both the values and the next saved blob must be unchanged, so a refused blob leaves no
    // partial restore and no trace in what is saved next.
    for (const auto& [what, blob] : cases)
    {
        GorvandaProcessor processor;
        moveEveryParameter (processor);
        const auto before = allValues (processor);
        // Saved before the restore, so that a refused blob can be shown to leave the next save's
        // bytes unchanged.
        const auto savedBefore = saveState (processor);

        restoreState (processor, blob);

        EXPECT_EQ (allValues (processor), before) << what;
        EXPECT_EQ (saveState (processor), savedBefore) << what;
    }
}

TEST (State, EveryRestoredDocumentSavesAsItLoadsAgain)
{
    // Load, save, load into a fresh instance, save: the same values and the
    // same bytes, and every parameter's child carries a value.
    GorvandaProcessor moved;
    moveEveryParameter (moved);

    // The cases run from the instrument's own blob to documents with missing, unreadable and
    // duplicated values, plus strangers: an unknown element and unknown attributes carrying
    // references and raw UTF-8.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "the instrument's own", saveState (moved) },
        { "one parameter", blobWithText (document ("<PARAM id=\"gain\" value=\"-6\"/>")) },
        { "no parameters", blobWithText ("<GORVANDA/>") },
        { "no declaration, lower-case root", blobWithText ("<gorvanda><PARAM id=\"type\" value=\"3\"/></gorvanda>") },
        { "value missing", blobWithText (document ("<PARAM id=\"gain\"/><PARAM id=\"fizz\"/>")) },
        { "value out of range", blobWithText (document ("<PARAM id=\"gain\" value=\"99\"/>")) },
        { "value no number", blobWithText (document ("<PARAM id=\"gain\" value=\"laut\"/><PARAM id=\"mode\" value=\"1e4294967297\"/>")) },
        { "duplicates", blobWithText (document ("<PARAM id=\"gain\" value=\"-3\"/><PARAM id=\"gain\" value=\"x\"/><PARAM id=\"gain\" value=\"-12\"/>")) },
        { "strangers kept", blobWithText ("<?xml version='1.0' standalone='yes'?>\n<GORVANDA made=\"K&#246;ln &amp; &quot;Bonn&quot;\">\n"
                                           " <NOTE text=\"&lt;tab&#9;&gt;\" emoji=\"&#x1F37A;\" raw=\"\xc3\xa4\"/>\n"
                                           " <PARAM id=\"vowel\" value=\"0.75\" comment=\"&apos;\"/>\n</GORVANDA>") },
    };

    for (const auto& [what, blob] : cases)
    {
        GorvandaProcessor first;
        moveEveryParameter (first);
        saveState (first); // later saves write only what has changed since
        // The restore comes after a save, so it lands on a processor whose changes since that save
        // are what gets written next.
        restoreState (first, blob);
        const auto saved = saveState (first);

        GorvandaProcessor second;
        restoreState (second, saved);

        EXPECT_EQ (allValues (second), allValues (first)) << what;
        // Only the texts are compared. Equal texts also mean equal length fields.
        EXPECT_EQ (xmlTextOf (saveState (second)), xmlTextOf (saved)) << what;

        // parseStateBlob reads the header and the document together, so the saved blob itself is
        // checked here.
        const auto document = parseStateBlob (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (document.has_value()) << what;

        for (const auto& child : document->children)
        {
            const auto has = [&child] (const char* name)
            {
                return std::any_of (child.attributes.begin(), child.attributes.end(), [name] (const auto& a) { return a.name == name; });
            };

            // Every child with an id must carry a value, except the unknown NOTE element, which is
            // only carried along.
            if (has ("id") && child.name != "NOTE")
            {
                EXPECT_TRUE (has ("value")) << what << ": " << xmlTextOf (saved);
            }
        }
    }
}

TEST (State, AValueWithoutTextStandsForTheDefault)
{
    GorvandaProcessor processor;
    // This first save comes before the restore, so that the next save writes only what has changed
    // since.
    saveState (processor);

    // "gain" is at its default already, so the framework sees no change and
    // would otherwise save the child without a value.
    restoreState (processor, blobWithText (document ("<PARAM id=\"gain\"/>")));

    // The missing value must come out as gain's default, written "0.0", matching the "value
    // missing" case above.
    EXPECT_NE (xmlTextOf (saveState (processor)).find ("<PARAM id=\"gain\" value=\"0.0\"/>"), std::string::npos)
        << xmlTextOf (saveState (processor));
}

// A parameter's child can lack its value while the parameter holds one: the
// framework writes a value only when it last saw the parameter change. A save
// must list it all the same, with the value the parameter holds.
TEST (State, EveryParameterIsSavedWithItsValueWhereTheTreeLacksIt)
{
    GorvandaProcessor processor;
    // The save from the untouched processor, with every parameter at its default, is the reference
    // text.
    const auto complete = saveState (processor);

    // Each parameter is at its default, so taking the value away changes
    // no parameter and nothing writes it back.
    for (auto child : processor.apvts.state)
        child.removeProperty ("value", nullptr);

    // With no value left in the tree, the save must still give the same text as the save before
    // they were removed.
    EXPECT_EQ (xmlTextOf (saveState (processor)), xmlTextOf (complete));
}
