// J142: the arrears of cloud withholding declarations by declaration serial number, one data
// element per owed levy line.
#include "BureauHandlers.h"

namespace bureau {
namespace {

TReply CloudArrears(const TExchange& request, TLedger& ledger) {
    TReply rejection;
    auto body = ReadObjectBody(request, rejection);
    if (!body) return rejection;
    const std::string djxh = TextOf(*body, "nsrdah");
    // A wrong nsrlx and an unknown agent get the same refusal. The registration number comes from
    // the field nsrdah here, while J143 reads it from djxh.
    if (TextOf(*body, "nsrlx") != "1" || !ledger.FindAgent(djxh))
        return Refusal("未找到登记序号[" + djxh + "]对应的扣缴义务人");
    auto sbxhs = body->find("sbxhs");
    // An empty array passes this check and is answered with an empty data array.
    if (sbxhs == body->end() || !sbxhs->is_array()) return Refusal("请求参数sbxhs不是数组");
    Json data = Json::array();
    for (const auto& value : *sbxhs) {
        const std::string sbxh = AsText(value);
        const TDeclaration* d = ledger.FindDeclaration(djxh, sbxh);
        // A serial number that the ledger does not hold for this agent is skipped, so the answer
        // can cover fewer declarations than were asked for.
        if (!d) continue;
        for (const TLevyLine& line : d->lines) {
            // The sum decides, not ybtye alone: a line with ybtye 0.00 and znj 1.50 is still
            // listed.
            if (line.ybtye + line.znj <= rtl::Currency()) continue;
            // J144 checks ybtye, znj and version against the ledger line again, so a payer has to
            // send back the values given out here.
            data.push_back({{"sbxh", sbxh},
                            {"ybtskxh", line.ybtskxh},
                            {"ybtye", rtl::FormatMoney(line.ybtye, 2)},
                            {"zgswjgDm", line.zgswjgDm},
                            {"zsxmDm", line.zsxmDm},
                            {"zsxmMc", line.zsxmMc},
                            {"zspmDm", line.zspmDm},
                            {"zspmMc", line.zspmMc},
                            {"sl", line.sl},
                            {"skssqq", line.skssqq},
                            {"skssqz", line.skssqz},
                            {"jkqx", line.jkqx},
                            {"znj", rtl::FormatMoney(line.znj, 2)},
                            {"znts", line.znts},
                            {"skssswjgDm", line.skssswjgDm},
                            {"skssswjgMc", line.skssswjgMc},
                            {"version", line.version}});
        }
    }
    return Answer(data);
}

} // namespace

void AddJ142(TRouter& router) {
    router.Add(EChannel::Json, "J142", CloudArrears);
}

} // namespace bureau
