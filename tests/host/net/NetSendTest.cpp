#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "NetFixture.h"
#include "TestDir.h"
#include "zip/Archive.h"

using namespace nettest;
using testfiles::ReadAll;
namespace fs = std::filesystem;

namespace {

// Pairs each returned path with the bytes found there, read from disk rather than from the reply.
// That checks the path and the written content together, and it only works while the manager's
// folder exists.
std::vector<std::pair<std::string, std::string>> ResponseFiles(INetRequest* request) {
    com::ComPtr<INetFileItems> files;
    request->GetResponseFiles(&files);
    std::vector<std::pair<std::string, std::string>> found;
    for (int32_t i = 0; i < files->Count(); ++i) {
        com::ComPtr<INetFileItem> item;
        files->GetItem(i, &item);
        WideString path;
        item->GetFileName(path);
        found.emplace_back(rtl::U8(path), ReadAll(rtl::U8(path)));
    }
    return found;
}

} // namespace

// One request object is sent four times, so each send also has to replace the text and the error
// left by the one before.
TEST(NetSend, JsonAnsweredOnZeroAndFailsOnAnythingElseWithTheAnswerReadable) {
    NetFixture f;
    auto request = NetFixture::Request(f.json.Get(), "J099", ArrearsBody(2));
    EXPECT_EQ(f.json->Send(request.Get()), 0);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "");
    auto answer = bureau::ParseJson(NetFixture::Response(request.Get()));
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["data"][0]["ybtye"], 200);

    // A refusal comes back as 1 and keeps the bureau's JSON readable, with its errorMessage as the
    // last error. A failure returns its own code and leaves the response text empty. When it
    // brings no message, one is built from the code: -1 gives 请求失败，返回值[-1].
    struct Case {
        bureau::TAction action;
        int32_t result, code;
        std::string error, text;
    } cases[] = {
        {bureau::script::Refuse("该申报已缴款"), 1, 1, "该申报已缴款",
         R"({"errorCode":"","errorMessage":"该申报已缴款","type":"FAIL"})"},
        {bureau::script::Fail(9001, "网关拒绝"), 9001, 9001, "网关拒绝", ""},
        {bureau::script::Fail(-1, ""), -1, -1, "请求失败，返回值[-1]", ""},
    };
    for (auto& c : cases) {
        f.bureau->Script("J099", c.action);
        EXPECT_EQ(f.json->Send(request.Get()), c.result) << c.error;
        EXPECT_EQ(NetFixture::LastError(f.json.Get()).code, c.code) << c.error;
        EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, c.error);
        EXPECT_EQ(NetFixture::Response(request.Get()), c.text) << c.error;
    }
}

// The bureau does reply with a file here and the send succeeds, yet on the JSON channel neither a
// file entry nor a response folder appears. A code without a script, J901, ends with 9002 and is
// named in the error.
TEST(NetSend, JsonManagerKeepsNoFilesAndUnknownCodesAreRefused) {
    NetFixture f;
    f.bureau->Script("J900", bureau::script::ReplyFiles({{"SB_HEAD.xml", "<head/>"}}));
    auto request = NetFixture::Request(f.json.Get(), "J900", "{}");
    EXPECT_EQ(f.json->Send(request.Get()), 0);
    EXPECT_TRUE(ResponseFiles(request.Get()).empty());
    EXPECT_TRUE(f.json->ResponseFolder().empty());

    auto unknown = NetFixture::Request(f.json.Get(), "J901", "{}");
    EXPECT_EQ(f.json->Send(unknown.Get()), 9002);
    EXPECT_EQ(NetFixture::LastError(f.json.Get()).text, "税务局不支持的请求编码[J901]");
}

// The reply carries two files along with each failing code, so the empty list at the end shows
// that the manager dropped them and not that there were none to hand back.
TEST(NetFileExchange, FailingResultCodesGiveNoFiles) {
    for (int32_t code : {-1, 8001, 9001, 9002, 9999}) {
        NetFixture f;
        bureau::TAction fail = bureau::script::Fail(code, "交换失败");
        // The initialiser of inner copies the old function before the assignment replaces it.
        // Calling fail.change from inside the new one would make it call itself without end.
        fail.change = [code, inner = fail.change](bureau::TReply& reply) {
            inner(reply);
            reply.files = {{"SB_HEAD.xml", "<head/>"}, {"QSXX.xml", "<taxML/>"}};
        };
        f.bureau->Script("6043", fail);
        auto request = NetFixture::Request(f.file.Get(), "6043", "");
        EXPECT_EQ(f.file->Send(request.Get()), code);
        EXPECT_EQ(NetFixture::LastError(f.file.Get()).code, code);
        EXPECT_EQ(NetFixture::LastError(f.file.Get()).text, "交换失败");
        EXPECT_TRUE(ResponseFiles(request.Get()).empty()) << code;
    }
}

// On this channel 1 and 8002 are returned to the caller unchanged but leave no error text, and
// their files are delivered just as for 0.
TEST(NetFileExchange, OtherResultsHandBackTheFilesInAPrivateFolderThatGoesWithTheManager) {
    // Kept outside the inner scope so that the path can still be checked after the fixture and its
    // managers are destroyed.
    std::string folder;
    {
        NetFixture f;
        for (int32_t code : {0, 1, 8002}) {
            bureau::TAction answer = bureau::script::ReplyFiles(
                {{"SB_HEAD.xml", "<head>" + std::to_string(code) + "</head>"}, {"../../QSXX.xml", "数据"}});
            answer.change = [code, inner = answer.change](bureau::TReply& r) {
                inner(r);
                r.result = code;
            };
            f.bureau->Script("6043", answer);
            auto request = NetFixture::Request(f.file.Get(), "6043", "");
            EXPECT_EQ(f.file->Send(request.Get()), code);
            EXPECT_EQ(NetFixture::LastError(f.file.Get()).text, "") << code;
            auto files = ResponseFiles(request.Get());
            ASSERT_EQ(files.size(), 2u);
            folder = f.file->ResponseFolder();
            EXPECT_EQ(fs::path(files[0].first).filename(), "SB_HEAD.xml");
            EXPECT_EQ(files[0].second, "<head>" + std::to_string(code) + "</head>");
            // A name with folders stays a name inside the private folder.
            EXPECT_EQ(fs::path(files[1].first).filename(), "QSXX.xml");
            // Two steps up lead to the folder: each file sits in a subfolder directly below it.
            // The "../../" in the received name has therefore not moved the file out.
            EXPECT_EQ(fs::path(files[1].first).parent_path().parent_path(), fs::path(folder));
            EXPECT_EQ(files[1].second, "数据");
        }
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::others_all, fs::perms::none);
        EXPECT_TRUE(fs::exists(folder));
    }
    EXPECT_FALSE(fs::exists(folder));
}

// Received names are raw bytes and must become names that can be opened and do not collide. The
// third and fifth differ as bytes but both read 中文.xml once decoded, so the later one gets the
// prefix 2_.
TEST(NetFileExchange, EveryResponseFileGetsADistinctOpenableNameInsideTheFolder) {
    const std::string longStem(300, 'x');
    // The names holding a NUL need the explicit length 5, or the literal would end after "a". The
    // long stem is cut to 251, which with the 4 bytes of ".xml" makes 255. In "bad\xFF\x01.txt"
    // each of the two bad bytes becomes an underscore. ".." leaves no usable name, and as the
    // eighth file it becomes file8.
    struct Case {
        std::string received;
        std::string name; // the name written and handed back
    } cases[] = {
        {std::string("a\0one", 5), "a_one"},
        {std::string("a\0two", 5), "a_two"},
        {"\xD6\xD0\xCE\xC4.xml", "中文.xml"}, // GBK, the exchange's code page
        {"\x95\x5C.xml", "昞.xml"},           // a GBK trail byte that is a backslash
        {"中文.xml", "2_中文.xml"},           // UTF-8 is taken as it is; the same name is numbered
        {longStem + ".xml", std::string(251, 'x') + ".xml"},
        {"bad\xFF\x01.txt", "bad__.txt"},
        {"..", "file8"},
    };
    NetFixture f;
    std::vector<bureau::TFile> sent;
    // The content repeats the expected name, so two files written over each other or returned in
    // the wrong order would show up as wrong bytes.
    for (const auto& c : cases)
        sent.push_back({c.received, "bytes of " + c.name});
    f.bureau->Script("6043", bureau::script::ReplyFiles(sent));
    auto request = NetFixture::Request(f.file.Get(), "6043", "");
    EXPECT_EQ(f.file->Send(request.Get()), 0) << NetFixture::LastError(f.file.Get()).text;
    auto files = ResponseFiles(request.Get());
    ASSERT_EQ(files.size(), std::size(cases));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(fs::path(files[i].first).filename().string(), cases[i].name) << i;
        EXPECT_EQ(files[i].second, "bytes of " + cases[i].name) << "the path handed back is the one written";
        EXPECT_EQ(fs::path(files[i].first).parent_path().parent_path(), fs::path(f.file->ResponseFolder()));
    }
}

TEST(NetFileExchange, PackagesAndParametersReachTheBureau) {
    NetFixture f;
    const testdir::TestDir dir;
    const fs::path upload = dir / "kkqq.xml";
    std::ofstream(upload, std::ios::binary) << "<kkqq/>";
    f.bureau->Script("6044", bureau::script::ReplyFiles({{"SB_HEAD.xml", ""}}));

    auto request = NetFixture::Request(f.file.Get(), "6044", "");
    com::ComPtr<INetFileItems> files;
    request->GetFiles(&files);
    com::ComPtr<INetFileItem> item;
    files->NewItem(&item);
    item->SetName(u"CompressedFile_1.zip");
    item->AddFile(rtl::W(upload.string()));
    EXPECT_EQ(files->Count(), 0) << "a new entry joins the list only by Add";
    files->Add(item.Get());
    com::ComPtr<INetParams> params;
    request->GetParams(&params);
    params->SetWYSBHList(u"W1,W2");
    EXPECT_EQ(f.file->Send(request.Get()), 0);
    fs::remove(upload);

    ASSERT_EQ(f.bureau->Received().size(), 1u);
    const auto& got = f.bureau->Received()[0];
    EXPECT_EQ(got.channel, bureau::EChannel::File);
    EXPECT_EQ(got.wysbhList, "W1,W2");
    ASSERT_EQ(got.packages.size(), 1u);
    EXPECT_EQ(got.packages[0].name, "CompressedFile_1.zip");
    std::vector<qorzip::TEntry> packed;
    std::string error;
    ASSERT_TRUE(qorzip::Unpack(got.packages[0].archive, packed, error)) << "a real zip archive: " << error;
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0].name, "kkqq.xml");
    EXPECT_EQ(packed[0].bytes, "<kkqq/>");

    // The file is gone now: the send fails before anything reaches the bureau.
    EXPECT_EQ(f.file->Send(request.Get()), -1);
    EXPECT_EQ(NetFixture::LastError(f.file.Get()).text, "读取上传文件失败：" + upload.string());
    EXPECT_EQ(f.bureau->Received().size(), 1u);
}

TEST(NetFileExchange, AnAnswerPackageIsUnpackedIntoTheResponseFilesAndABrokenOneIsAnAnswerLost) {
    NetFixture f;
    bureau::TAction zipped{
        false, [](bureau::TReply& r) {
            r.files = {{"first.txt", "1"}};
            r.package = qorzip::Pack({{"SB_HEAD.xml", "<head/>"}, {"kkfk.xml", "<taxML/>"}});
        }};
    f.bureau->Script("6044", zipped);
    auto request = NetFixture::Request(f.file.Get(), "6044", "");
    EXPECT_EQ(f.file->Send(request.Get()), 0);
    auto files = ResponseFiles(request.Get());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(files[1].first).filename(), "SB_HEAD.xml");
    EXPECT_EQ(files[2].second, "<taxML/>");

    f.bureau->Script("6044", {false, [](bureau::TReply& r) { r.package = "not a zip"; }});
    auto broken = NetFixture::Request(f.file.Get(), "6044", "");
    // Not -1: the bureau had the request, so the caller must not take it as never sent.
    EXPECT_EQ(f.file->Send(broken.Get()), 9999);
    EXPECT_NE(NetFixture::LastError(f.file.Get()).text.find("解压响应文件失败"), std::string::npos);
    EXPECT_TRUE(ResponseFiles(broken.Get()).empty());
}

TEST(NetFileExchange, ATransportThatFailsWithTheRequestOutIsAnAnswerLostNotANeverSent) {
    // The request left the host: whatever happened to it after that is not "never sent".
    struct TBrokenLine : bureau::ITransport {
        bureau::TReply Exchange(const bureau::TExchange&) override { throw std::runtime_error("连接中断"); }
        bool Admit(const bureau::TExchange&, bureau::TError&) override { return true; }
        bureau::TPick Pick(const bureau::TPendingList&, size_t) override { return {}; }
    };
    auto file = host::NewFileNetManager(std::make_shared<TBrokenLine>());
    auto request = NetFixture::Request(file.Get(), "6044", "");
    EXPECT_EQ(file->Send(request.Get()), 9999);
    EXPECT_EQ(NetFixture::LastError(file.Get()).text, "未收到税务局的应答：连接中断");
    // A request the host itself cannot take is -1: it never left.
    EXPECT_EQ(file->Send(nullptr), -1);
}
