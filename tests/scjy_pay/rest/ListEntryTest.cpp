// A nil or foreign entry in the list that a later road walks: skipped with one line, the
// other entries handled, and the result telling that not every entry was.
#include <functional>

#include "RestFixture.h"

using namespace paytest;

namespace {

// Runs six manager operations over a two-entry list whose first entry is nil or an object of
// another kind, and compares the return value and the whole message text. Each case keeps its
// operation as a function, so its list is built after the fixture has been restarted and the
// case's own starting state, paid records or a printed voucher, is in place. Fill puts the odd
// entry ahead of the real one, so a walk that stopped at the odd entry would lose the real one's
// result.
class ListEntryTest : public RestTest {};

// The position in the text counts from 1: the odd entry sits at index 0 and is reported as 1.
const char kSkipped[] = "列表第1项不是缴款项目，已跳过。";

// The list an operation walks: the odd entry first, then the real one.
template <class List, class Entry> void Fill(List* list, bool foreign, Entry* real) {
    // With foreign false this holds nil, so one Add call covers both kinds of odd entry.
    com::ComPtr<com::IInterface> stranger(foreign ? new com::Implements<com::IInterface>() : nullptr);
    list->Add(stranger.Get());
    list->Add(real);
}

} // namespace

TEST_F(ListEntryTest, OddEntryIsSkippedWithALine) {
    using Operation = std::function<int32_t(const TPaid&, bool foreign)>;
    const std::string crlf = kCRLF;
    auto items = [&](const TPaid& paid, bool foreign) {
        com::ComPtr<ISCJYTaxPayItems> list;
        Manager().CreateTaxPayItems(&list);
        // The real entry is the very item the setup prepared, so its state carries over into the
        // new list.
        Fill(list.Get(), foreign, At(paid.items.Get(), 0).Get());
        return list;
    };
    auto records = [&](const TPaid& paid, bool foreign) {
        com::ComPtr<ISCJYJKJLCXItems> list;
        Manager().CreateJKJLCXItems(&list);
        Fill(list.Get(), foreign, RecordAt(paid.records.Get(), 0).Get());
        return list;
    };
    struct Case {
        const char* name;
        bool paidAtBank; // the voucher paid and its record listed
        Operation run;
        // The operations do not agree on a partial result: the same skipped entry gives 1, -1 or 0
        // depending on the operation.
        int32_t result;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"GetTaxPaymentResultsWithThread", true,
         [&](const TPaid& paid, bool foreign) {
             return Manager().GetTaxPaymentResultsWithThread(items(paid, foreign).Get(), nullptr);
         },
         1, std::string("\n\r") + kSkipped + "\n\r" + kZhangDesc + " 缴款成功。"},
        {"PrintYHDJKPZ", false,
         [&](const TPaid& paid, bool foreign) {
             return Manager().PrintYHDJKPZ(items(paid, foreign).Get(), nullptr);
         },
         -1, kSkipped + crlf + "打印成功。"},
        {"CancelYHJKPZ", false,
         [&](const TPaid& paid, bool foreign) {
             // The skipped entry counts as a failure in the summary: 2 entries, 1 cancelled, 1
             // failed.
             return Manager().CancelYHJKPZ(items(paid, foreign).Get(), nullptr);
         },
         -1,
         "本次共作废2条申报记录的缴款凭证，其中作废成功1条，作废失败1条。" + crlf + "具体记录如下：" + crlf +
             kSkipped + crlf + kZhangDesc + " 作废成功。" + crlf},
        {"ExportObjects", true,
         [&](const TPaid& paid, bool foreign) {
             auto job = Job(records(paid, foreign).Get(), (Folder() / "records.xlsx").string());
             const int32_t r = Manager().ExportObjects(job.Get(), nullptr);
             auto sheets = host::ReadXlsx((Folder() / "records.xlsx").string());
             EXPECT_TRUE(sheets);
             if (sheets) {
                 EXPECT_EQ(sheets->at(0).cells.size(), 2u); // the headers and the one record
                 // The serial number counts written rows, not list positions: the record is second
                 // in the list but gets 1.
                 EXPECT_EQ(sheets->at(0).cells.at(1).at(0), "1");
                 EXPECT_EQ(sheets->at(0).cells.at(1).at(1), "张三");
             }
             return r;
         },
         -1, kSkipped + crlf},
        {"WSZMOpening", true,
         [&](const TPaid& paid, bool foreign) {
             return Manager().WSZMOpening(records(paid, foreign).Get(), nullptr);
         },
         0,
         "本次共开具2条申报记录的完税证明，其中开具成功1条，开具失败1条。具体记录如下：" + crlf + kSkipped +
             crlf + crlf + kZhangDesc + " 开具成功。"},
        {"ExportWSZM", true,
         [&](const TPaid& paid, bool foreign) {
             // The certificate has to be issued before it can be exported; the mixed list then
             // holds that same record.
             EXPECT_EQ(Manager().WSZMOpening(paid.records.Get(), nullptr), 0) << ErrorText();
             auto job = Job(records(paid, foreign).Get(), Folder().string());
             const int32_t r = Manager().ExportWSZM(job.Get(), nullptr);
             EXPECT_TRUE(std::filesystem::exists(
                 Folder() / "【2024-01-01~2024-03-31】_【张三】_【370102198001011234】的完税证明.png"));
             return r;
         },
         -1, kSkipped + crlf},
    };
    for (const auto& c : cases) {
        for (bool foreign : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (foreign ? ", foreign entry" : ", nil entry"));
            // A restart for each of the 12 runs, since printing, cancelling and issuing change
            // what the next run would find.
            Stop();
            Start(Options());
            TPaid paid;
            if (c.paidAtBank) {
                paid = PaidRecords({Row(kZhang, kZhangSbxh)});
            } else {
                paid.items = ReadyAll({Row(kZhang, kZhangSbxh)});
                // Cancelling needs a voucher to cancel; for the print case the tested call is
                // therefore a second print.
                ASSERT_EQ(Manager().PrintYHDJKPZ(paid.items.Get(), nullptr), 0) << ErrorText();
            }
            EXPECT_EQ(c.run(paid, foreign), c.result);
            EXPECT_EQ(ErrorText(), c.text);
        }
    }
}
