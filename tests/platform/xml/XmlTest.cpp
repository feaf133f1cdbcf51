/*
 * Checks how XML bytes become a tree of nodes, how rows are handed out of a file one at a time,
 * and how a built element tree becomes bytes. The reading tests compose UTF-8 text, convert it to
 * GBK where needed, and parse it from memory or from a file written first into a test directory.
 * Faults in reading are expected as a missing root or a false result with an error text, faults in
 * writing as a thrown rtl::EConvertError. Two writing tests pass their output back through the
 * reader, so they depend on both directions agreeing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestDir.h"
#include "rtl/SysUtils.h"
#include "rtl/WideString.h"
#include "xml/Document.h"
#include "xml/Writer.h"

namespace {

// Binary mode keeps the bytes as given, so GBK data and line ends reach the disk unchanged.
// Truncation lets a test reuse one path. The stream is a temporary that closes at the end of the
// statement, so the bytes are flushed before the caller reads the file.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

// The same text sits in an attribute and in an element, so both paths through the decoder are
// compared with the UTF-8 original. The element has blanks around it that Text() must drop.
TEST(XmlRead, GbkFileReadsRight) {
    const testdir::TestDir dir;
    struct Case {
        const char* declared;
        const char* text; // UTF-8; converted to GBK for the file
    } cases[] = {
        {"GBK", "国家税务总局某区税务局"},
        {"gb2312", "扣款成功"},
        {"GB2312", "我們"}, // 們 is GBK but not GB2312: such files are common
        {"UTF-8", "工资薪金所得"},
    };
    for (const Case& c : cases) {
        std::string utf8 = std::string("<?xml version=\"1.0\" encoding=\"") + c.declared +
                           "\"?>\n<taxML><yzxxGrid><yzxxGridlb kkfhmc=\"" + c.text + "\"><zspmMc> " + c.text +
                           " </zspmMc></yzxxGridlb></yzxxGrid></taxML>";
        // Both spellings of gb2312 get code page 936 bytes too, so the reader has to treat that
        // label as the wider GBK.
        bool gbk = std::string(c.declared) != "UTF-8";
        // Names differing just in case, enc_gb2312.xml and enc_GB2312.xml, may be one file on some
        // systems. That does no harm, as each round rewrites its file before loading it.
        std::string path = (dir / (std::string("enc_") + c.declared + ".xml")).string();
        WriteFile(path, gbk ? rtl::Utf8ToCp936(utf8) : utf8);
        xml::Document doc = xml::Document::LoadFromFile(path);
        ASSERT_TRUE(doc.HasRoot()) << c.declared << ": " << doc.Error();
        xml::Node row = doc.Root().Child("yzxxGrid").Child(0);
        EXPECT_EQ(row.Child("zspmMc").Text(), c.text) << c.declared;
        EXPECT_EQ(row.Attribute("kkfhmc"), c.text) << c.declared;
    }
}

// A file is read piece by piece: a long one must give the tree its bytes give in memory, also
// in GBK, where a character can fall across two pieces.
TEST(XmlRead, LongFileReadsAsItsBytes) {
    const testdir::TestDir dir;
    for (const char* declared : {"UTF-8", "GBK"}) {
        std::string utf8 =
            std::string("<?xml version=\"1.0\" encoding=\"") + declared + "\"?><taxML><yzxxGrid>";
        // A row takes 68 bytes in GBK plus the digits of i, which gives about 359,000 bytes for
        // 5000 rows, well over the 204,800 demanded below.
        for (int i = 0; i < 5000; ++i)
            utf8 += "<yzxxGridlb><yzpzxh>" + std::to_string(i) + "</yzpzxh><kkfhmc>扣款成功" +
                    std::to_string(i % 7) + "</kkfhmc></yzxxGridlb>";
        utf8 += "</yzxxGrid></taxML>";
        const bool gbk = std::string(declared) == "GBK";
        const std::string bytes = gbk ? rtl::Utf8ToCp936(utf8) : utf8;
        // Guards the test itself: if the rows were made shorter or fewer, the file might fit into
        // few pieces and the test would prove little.
        ASSERT_GT(bytes.size(), 200u * 1024);
        const std::string path = (dir / (std::string("long_") + declared + ".xml")).string();
        WriteFile(path, bytes);
        xml::Document doc = xml::Document::LoadFromFile(path);
        ASSERT_TRUE(doc.HasRoot()) << declared << ": " << doc.Error();
        const xml::Node grid = doc.Root().Child("yzxxGrid");
        ASSERT_EQ(grid.ChildCount(), 5000u) << declared;
        // Samples eleven rows, 0, 499 and so on to 4990, spread from start to end. Row 499 must
        // end in 2, since 499 % 7 is 2, so a shifted or repeated piece shows up as a wrong text.
        for (size_t i = 0; i < 5000; i += 499) {
            EXPECT_EQ(grid.Child(i).Child("yzpzxh").Text(), std::to_string(i)) << declared;
            EXPECT_EQ(grid.Child(i).Child("kkfhmc").Text(), "扣款成功" + std::to_string(i % 7)) << declared;
        }
        // Cut short, it is not a document, as its bytes are not.
        WriteFile(path, bytes.substr(0, bytes.size() - 3));
        // The three bytes taken off are the ASCII "ML>", so the cut leaves "</tax" and splits no
        // GBK character: the failure comes from the unclosed document, not from decoding.
        EXPECT_FALSE(xml::Document::LoadFromFile(path).HasRoot()) << declared;
    }
}

// The rows of a file one at a time: the same texts as the whole tree, only the first parent of
// the name, and a fault anywhere in the file is a failure even after rows were handed over.
TEST(XmlRead, RowsOfAFile) {
    const testdir::TestDir dir;
    const std::string path = (dir / "rows.xml").string();
    // Writes the bytes, streams the rows and returns a transcript, one string per row. Both the
    // file and the error string are shared by successive calls, so each call replaces the previous
    // content.
    auto rows = [&](const std::string& bytes, std::string& error) {
        WriteFile(path, bytes);
        std::vector<std::string> seen;
        const bool ok = xml::Document::ReadRows(
            path, "yzxxGrid",
            [&](const xml::Node& row) {
                // The form is name=yzpzxh/first ybtse/number of szmxGrid children. A row lacking
                // these steps still gives a string, because absent nodes read as empty text and a
                // count of 0.
                seen.push_back(row.Name() + "=" + row.Child("yzpzxh").Text() + "/" +
                               row.Child("szmxGrid").Child(0).Child("ybtse").Text() + "/" +
                               std::to_string(row.Child("szmxGrid").ChildCount()));
            },
            error);
        // Added after the rows already seen, so a list of just "failed" means that no row was
        // handed over, and "failed" at the end means the fault came later.
        if (!ok) seen.push_back("failed");
        return seen;
    };
    std::string error;
    const std::string body =
        "<taxML><other><yzxxGridlb><yzpzxh>x</yzpzxh></yzxxGridlb></other>"
        "<yzxxGrid> <yzxxGridlb><yzpzxh> 1 </yzpzxh><szmxGrid><szmxGridlb><ybtse>5.00</ybtse>"
        "</szmxGridlb><szmxGridlb/></szmxGrid></yzxxGridlb><!-- c --><odd><yzpzxh>2</yzpzxh></odd>"
        "<yzxxGridlb/></yzxxGrid><yzxxGrid><yzxxGridlb><yzpzxh>3</yzpzxh></yzxxGridlb></yzxxGrid>"
        "</taxML>";
    // The first row has two szmxGridlb children and 5.00 in the first, hence 1/5.00/2. The element
    // named odd counts as a row because children are taken whatever their name, while the comment
    // beside it is passed over. The x under other and the 3 under the second yzxxGrid must not
    // appear.
    const std::vector<std::string> expected{"yzxxGridlb=1/5.00/2", "odd=2//0", "yzxxGridlb=//0"};
    EXPECT_EQ(rows("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, error), expected) << error;
    // The body is plain ASCII, so the rows must match the UTF-8 run exactly; what differs is the
    // declared encoding and the decoder it selects.
    EXPECT_EQ(rows(rtl::Utf8ToCp936("<?xml version=\"1.0\" encoding=\"GBK\"?>" + body), error), expected);
    // A well-formed file without the wanted parent is a success with no rows, not a failure.
    EXPECT_EQ(rows("<taxML/>", error), std::vector<std::string>{});

    // Cut short or with a second document element: rows may have gone before the fault shows.
    for (const std::string& bad : {body.substr(0, body.size() - 3), body + "<second/>"}) {
        // How many rows come before the fault is left open, so the checks below look at the last
        // entry and the error instead of the whole list.
        const std::vector<std::string> seen = rows(bad, error);
        EXPECT_EQ(seen.back(), "failed") << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    for (const char* bad : {"", "not xml", "<a>&undeclared;</a>"})
        EXPECT_EQ(rows(bad, error), std::vector<std::string>{"failed"}) << bad;
    // A row that throws ends the reading and takes nothing of it along (the leak check sees it).
    WriteFile(path, body);
    // The callback's exception must reach the caller with its own type, not be turned into a false
    // result.
    EXPECT_THROW(xml::Document::ReadRows(
                     path, "yzxxGrid", [](const xml::Node&) { throw std::runtime_error("row"); }, error),
                 std::runtime_error);
    // With the file gone, the next call fails at opening, which must be a false result with a
    // message and not an exception.
    std::filesystem::remove(path);
    EXPECT_FALSE(xml::Document::ReadRows(
        path, "yzxxGrid", [](const xml::Node&) {}, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(XmlRead, BadGbkBytesAreAnErrorNotGarbage) {
    // 0xFF never occurs in GBK.
    xml::Document doc = xml::Document::Parse("<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xFF\xFF</a>");
    // Undecodable bytes cost the whole document: there is no root holding replacement characters.
    EXPECT_FALSE(doc.HasRoot());
    EXPECT_FALSE(doc.Error().empty());
}

// A general entity declared in the document must stay in the text as the reference that was
// written, whether its value is inline or in another file, and in attributes as well as in
// elements. The external file really exists, so an unread entity cannot be explained by a missing
// target.
TEST(XmlRead, EntitiesAreNotExpanded) {
    const testdir::TestDir dir;
    std::string secret = (dir / "secret.txt").string();
    WriteFile(secret, "SECRET");
    xml::Document doc = xml::Document::Parse("<?xml version=\"1.0\"?>\n"
                                             "<!DOCTYPE r [\n"
                                             "  <!ENTITY inner \"EXPANDED\">\n"
                                             "  <!ENTITY outer SYSTEM \"file://" +
                                             secret +
                                             "\">\n"
                                             "]>\n"
                                             "<r a=\"x&inner;y\"><in>&inner;</in><out>&outer;</out>"
                                             "<plain>&lt;&amp;&#x4E2D;</plain></r>");
    ASSERT_TRUE(doc.HasRoot()) << doc.Error();
    xml::Node r = doc.Root();
    EXPECT_EQ(r.Child("in").Text(), "&inner;");
    EXPECT_EQ(r.Child("out").Text(), "&outer;");
    EXPECT_EQ(r.Attribute("a"), "x&inner;y");
    EXPECT_EQ(r.Child("plain").Text(), "<&中"); // the predefined ones and character references do count

    // An external parameter entity or DTD is not read either (the secret is no valid markup, so
    // reading it would fail the parse).
    for (std::string head : {"<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]>",
                             "<!DOCTYPE r SYSTEM \"file://" + secret + "\">"}) {
        xml::Document ext = xml::Document::Parse("<?xml version=\"1.0\"?>" + head + "<r>ok</r>");
        ASSERT_TRUE(ext.HasRoot()) << head << ": " << ext.Error();
        EXPECT_EQ(ext.Root().Text(), "ok");
    }
}

// Each level refers ten times to the one below, so lol9 would expand to 10^9 copies of "lol",
// about 3 GB. Finishing within the limit shows that the expansion does not take place.
TEST(XmlRead, EntityBombEndsQuickly) {
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        // The base entity has no number, so level 1 points to lol and level 2 to lol1.
        std::string prev = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
        text += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&" + prev + ";";
        text += "\">";
    }
    text += "]><lolz>&lol9;</lolz>";
    auto start = std::chrono::steady_clock::now();
    xml::Document doc = xml::Document::Parse(text);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    // Refusing the document and keeping the reference unexpanded are both acceptable; a root with
    // any other text is not.
    if (doc.HasRoot()) {
        EXPECT_EQ(doc.Root().Text(), "&lol9;");
    }
}

TEST(XmlRead, Lookups) {
    xml::Document doc = xml::Document::Parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<taxML xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="T">
  <!-- a comment is not a child -->
  <jkxxGrid>
    <row><dzsphm>  333  </dzsphm><dzsphm>second</dzsphm></row>
    <?pi also not?>
    <row><dzsphm><![CDATA[ <cdata> ]]></dzsphm><szxxGrid><a>1</a> <b>2</b></szxxGrid></row>
  </jkxxGrid>
  <xsi:extra>e</xsi:extra>
</taxML>)");
    ASSERT_TRUE(doc.HasRoot()) << doc.Error();
    xml::Node root = doc.Root();
    EXPECT_EQ(root.Name(), "taxML");
    EXPECT_EQ(root.Attribute("xsi:type"), "T");
    EXPECT_TRUE(root.HasAttribute("xsi:type"));
    // Names are matched as written, prefix included, so the local part alone finds nothing.
    EXPECT_FALSE(root.HasAttribute("type"));
    // A missing attribute reads like an empty one; HasAttribute is what tells them apart.
    EXPECT_EQ(root.Attribute("missing"), "");
    // Counts elements only: the blanks and the comment between them take no index, which is why
    // xsi:extra is child 1.
    EXPECT_EQ(root.ChildCount(), 2u);
    EXPECT_EQ(root.Child(1).Name(), "xsi:extra");
    EXPECT_EQ(root.Child("xsi:extra").Text(), "e");

    xml::Node grid = root.Child("jkxxGrid");
    ASSERT_EQ(grid.ChildCount(), 2u);
    EXPECT_EQ(grid.Children().size(), 2u);
    EXPECT_EQ(grid.Child(0).Child("dzsphm").Text(), "333"); // the first of the name, trimmed
    EXPECT_EQ(grid.Child(1).Child("dzsphm").Text(), "<cdata>");
    // Text() joins the texts of nested elements in document order and keeps the blank between a
    // and b; just the outer ends are trimmed.
    EXPECT_EQ(grid.Child(1).Child("szxxGrid").Text(), "1 2");
    // Absent steps give none, and none answers every lookup with none or empty.
    xml::Node none = grid.Child(2).Child("x").Child(0);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Text(), "");
    EXPECT_EQ(none.ChildCount(), 0u);
    EXPECT_EQ(none.Attribute("a"), "");
    EXPECT_FALSE(grid.Child("missing"));
}

TEST(XmlRead, DocumentsWithoutRoot) {
    const testdir::TestDir dir;
    // In turn: no input, no markup, a wrong end tag, two document elements, and a reference to an
    // entity nobody declared. The last is an error, unlike a declared entity, which is merely left
    // unexpanded.
    const char* bad[] = {"", "not xml", "<a><b></a>", "<a/><b/>", "<a>&undeclared;</a>"};
    for (const char* text : bad) {
        xml::Document doc = xml::Document::Parse(text);
        EXPECT_FALSE(doc.HasRoot()) << text;
        EXPECT_FALSE(doc.Error().empty()) << text;
    }
    xml::Document missing = xml::Document::LoadFromFile((dir / "does-not-exist.xml").string());
    EXPECT_FALSE(missing.HasRoot());
    EXPECT_NE(missing.Error().find("cannot open"), std::string::npos);
}

namespace {

// Gathers the values that are easily lost in writing. Raw tabs and line ends in an attribute would
// be read back as spaces, and a raw \r\n in text as \n, so they survive only if written as
// character references. The emoji has no GBK form.
xml::Element Sample() {
    xml::Element root("taxML");
    // SetAttribute and AddTextChild return the element they were called on, so calls chain on one
    // parent, while AddChild returns the new child.
    root.SetAttribute("xsi:type", "HXZGZS10007Request")
        .SetAttribute("note", "a\"b'c<d>e&f\tg\nh\ri 中文")
        .SetAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    root.AddTextChild("djxh", "10013700000012345678")
        .AddTextChild("mc", "  <某&公司> \"引号\" 'x' ]]> \r\n end ")
        .AddTextChild("emoji", "x😀y");
    xml::Element& grid = root.AddChild("szxxGrid");
    grid.AddChild("lb").AddTextChild("zspmMc", "工资薪金所得");
    grid.AddChild("lb").AddTextChild("zspmMc", "劳务报酬所得");
    root.AddChild("empty");
    return root;
}

} // namespace

TEST(XmlWrite, ExactBytes) {
    xml::Element root("taxML");
    root.SetAttribute("xsi:type", "HXZGZS10007Request").SetAttribute("bbh", "String");
    root.SetAttribute("xsi:type", "again"); // replaced in place
    root.AddTextChild("djxh", "1&2").AddChild("empty");
    // Pins the compact form: UTF-8 by default, no line break after the declaration, no
    // indentation, attributes in the order first set, and a self-closing tag for an element
    // without content.
    EXPECT_EQ(xml::ToBytes(root),
              R"(<?xml version="1.0" encoding="UTF-8"?>)"
              R"(<taxML xsi:type="again" bbh="String"><djxh>1&amp;2</djxh><empty/></taxML>)");
    xml::Element gbk("a");
    // Covers three cases in GBK: a two-byte character (D6 D0), the euro sign as the single byte 80
    // of code page 936, and a character outside the code page, which becomes a numeric reference.
    gbk.SetText("中€😀");
    EXPECT_EQ(xml::ToBytes(gbk, xml::Encoding::Gbk), "<?xml version=\"1.0\" encoding=\"GBK\"?><a>"
                                                     "\xD6\xD0\x80&#x1F600;</a>");
}

TEST(XmlWrite, RoundTripInBothEncodings) {
    const testdir::TestDir dir;
    for (xml::Encoding enc : {xml::Encoding::Utf8, xml::Encoding::Gbk}) {
        std::string path =
            (dir / (enc == xml::Encoding::Gbk ? "roundtrip_gbk.xml" : "roundtrip_utf8.xml")).string();
        xml::SaveToFile(path, Sample(), enc);
        xml::Document doc = xml::Document::LoadFromFile(path);
        ASSERT_TRUE(doc.HasRoot()) << doc.Error();
        xml::Node root = doc.Root();
        EXPECT_EQ(root.Attribute("xsi:type"), "HXZGZS10007Request");
        EXPECT_EQ(root.Attribute("note"), "a\"b'c<d>e&f\tg\nh\ri 中文");
        EXPECT_EQ(root.Child("djxh").Text(), "10013700000012345678");
        EXPECT_EQ(root.Child("mc").Text(), "<某&公司> \"引号\" 'x' ]]> \r\n end"); // Text() trims
        EXPECT_EQ(root.Child("emoji").Text(), "x😀y");
        xml::Node grid = root.Child("szxxGrid");
        ASSERT_EQ(grid.ChildCount(), 2u);
        EXPECT_EQ(grid.Child(1).Child("zspmMc").Text(), "劳务报酬所得");
        // An element with no content is still present, so the node tests true although its text is
        // empty.
        EXPECT_TRUE(root.Child("empty"));
    }
}

TEST(XmlWrite, RefusesWhatXmlCannotHold) {
    const testdir::TestDir dir;
    // Elements are built before this is called, so the setters must accept bad values and the
    // refusal must come from ToBytes.
    auto refused = [](xml::Element e) { EXPECT_THROW(xml::ToBytes(e), rtl::EConvertError); };
    refused(xml::Element(""));
    refused(xml::Element("1abc"));
    refused(xml::Element("a b"));
    refused(xml::Element("a").SetAttribute("x=y", "v"));
    // The explicit length keeps the NUL in the string; without it the text would be a harmless
    // "nul".
    refused(xml::Element("a").SetText(std::string("nul\0", 4)));
    refused(xml::Element("a").SetText("bell\x07"));
    refused(xml::Element("a").SetText("bad\xFF"));
    // A numeric reference can stand in for a character in text but not in a name, so what GBK
    // lacks has to be refused here.
    EXPECT_THROW(xml::ToBytes(xml::Element("😀"), xml::Encoding::Gbk), rtl::EConvertError);
    // Names by the recommendation's ranges: what the writer accepts, a reader reads back.
    for (const char* name : {"\uEE2D", "a\uEE2D", "\u00D7", "a\u00F7", "\u00B7a", "\u0300a", "a\u037E"})
        refused(xml::Element(name));
    for (const char* name : {"中文", "a\u00B7b", "x\u0300", "\u00C0\u203F", "_:\u3001"}) {
        std::string bytes = xml::ToBytes(xml::Element(name));
        xml::Document doc = xml::Document::Parse(bytes);
        EXPECT_TRUE(doc.HasRoot()) << name << ": " << doc.Error();
    }

    // A refused document leaves an existing file as it was.
    std::string path = (dir / "kept.xml").string();
    WriteFile(path, "old");
    // The throw alone is not enough: the content has to be turned into bytes, or refused, before
    // the target is overwritten, which the comparison below confirms.
    EXPECT_THROW(xml::SaveToFile(path, xml::Element("a").SetText("\x01")), rtl::EConvertError);
    std::ifstream in(path);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old");
}
