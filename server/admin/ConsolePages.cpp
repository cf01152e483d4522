/*
 * Builds the operators' console as HTML strings, with no templates and no access to the store:
 * callers pass in the rows, the current time and a time formatter. Page wraps a finished body in
 * the shared header and notice, while SignInPage stands alone; the Body functions return only the
 * inner part. Text from outside goes through Escape where it is inserted, and numbers go in as
 * digits. The reviewer flag decides which forms for changing things are drawn, and each of these
 * carries the csrf value for the handler of the post.
 */
#include "server/admin/ConsolePages.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace server::admin {

namespace {

// Placed in each page by Head. The class names here pair with those written in the markup below,
// such as notice, card and signin, so renaming one means changing both. The css delimiter lets the
// rules hold quotes and parentheses unescaped.
const char* const kStyle = R"css(
body{font-family:"WenQuanYi Micro Hei","Noto Sans CJK SC",sans-serif;margin:0;background:#f4f1ea;color:#2b2b2b}
header{background:#b3261e;color:#fff;padding:10px 24px;display:flex;align-items:center;gap:24px}
header h1{font-size:18px;margin:0}
header nav a{color:#fff;margin-right:16px;text-decoration:none}
header form{margin-left:auto}
main{padding:20px 24px;max-width:1500px}
table{border-collapse:collapse;width:100%;background:#fff}
th,td{border-bottom:1px solid #e4dfd4;padding:6px 8px;text-align:left;font-size:14px;vertical-align:top}
td.long{word-break:break-all;max-width:440px;font-size:12px}
th{background:#faf7f0;white-space:nowrap}
td form{display:inline-flex;gap:4px;margin:0 4px 4px 0}
.notice{padding:8px 12px;background:#e6f4ea;border-left:4px solid #2e7d32;margin-bottom:16px}
.notice.error{background:#fdecea;border-color:#b3261e}
.cards{display:flex;gap:16px;margin-bottom:20px}
.card{background:#fff;padding:12px 16px;min-width:160px;border-radius:6px}
.card b{display:block;font-size:24px}
button{background:#b3261e;color:#fff;border:0;padding:4px 10px;border-radius:4px;cursor:pointer}
button.plain{background:#6b6b6b}
input[type=text],input[type=password]{padding:4px 6px}
pre{background:#fff;padding:12px;overflow:auto;font-size:12px}
.signin{max-width:320px;margin:80px auto;background:#fff;padding:24px;border-radius:8px}
.signin input{width:100%;box-sizing:border-box;margin:6px 0 12px}
)css";

// Leaves the body element open: Page and SignInPage close it. The title is escaped here, so it is
// passed as plain text.
std::string Head(std::string_view title) {
    return "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + Escape(title) +
           " · 蜂巢消消乐 运营后台</title><style>" + kStyle + "</style></head><body>";
}

// Rounds down and gets coarser with length: 125 minutes gives 2 hours 5 minutes, while from 48
// hours on only whole days remain, so 71 hours reads as 2 days.
std::string Duration(std::int64_t ms) {
    const std::int64_t minutes = ms / 60'000;
    if (minutes < 60) return std::to_string(minutes) + " 分钟";
    if (minutes < 48 * 60)
        return std::to_string(minutes / 60) + " 小时 " + std::to_string(minutes % 60) + " 分钟";
    return std::to_string(minutes / (24 * 60)) + " 天";
}

// A withdrawal's status as the game's records show it.
std::string StatusText(std::int64_t status) {
    // The position in the table is the stored status number, so the order must follow the values
    // Stored returns and the bound 7 must follow the table's length. A number outside 0 to 6 is
    // shown as digits rather than read past the end.
    static const char* const kTexts[] = {"审核中",   "人工审核通过", "人工审核失败", "支付中",
                                         "支付完成", "支付失败",     "未实名"};
    return status >= 0 && status < 7 ? kTexts[status] : std::to_string(status);
}

std::string Optional(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "—";
}

}  // namespace

// Covers text between tags and attribute values in either kind of quote. Working byte by byte
// leaves UTF-8 intact, because the bytes of multi-byte characters never equal these five. Apply it
// once only: a second pass would escape the ampersands of the first.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Works in whole numbers to avoid rounding: 1234 gives 12.34 and -5 gives -0.05.
std::string Yuan(std::int64_t fen) {
    char text[40];
    const char* sign = fen < 0 ? "-" : "";
    // Negating as unsigned also handles the smallest int64, whose positive counterpart does not
    // fit in the signed type.
    const std::uint64_t magnitude = fen < 0 ? 0 - std::uint64_t(fen) : std::uint64_t(fen);
    std::snprintf(text, sizeof text, "%s%llu.%02llu", sign, static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return text;
}

// body is inserted unescaped, so it must be finished HTML from a function that has escaped its own
// values; title and notice are escaped here and come as plain text.
std::string Page(const PageFrame& frame, std::string_view title, std::string_view body) {
    std::string out = Head(title);
    out +=
        "<header><h1>蜂巢消消乐 运营后台</h1><nav><a href=\"/\">今日</a><a href=\"/review\">提现审核</a>"
        "<a href=\"/players\">玩家</a><a href=\"/fraud\">可疑账号</a><a href=\"/config\">配置</a><a "
        "href=\"/audit\">操作日志</a></nav>";
    // Signing out changes state, so it is a post carrying the csrf value rather than a link in the
    // navigation. Only the exact role "reviewer" gets the reviewer label; other values read as
    // viewer.
    out += "<form method=\"post\" action=\"/signout\"><input type=\"hidden\" name=\"csrf\" value=\"" +
           Escape(frame.csrf) + "\">" + Escape(frame.operatorName) + "（" +
           (frame.role == "reviewer" ? "审核员" : "查看者") +
           "） <button class=\"plain\" type=\"submit\">退出</button></form></header><main>";
    if (!frame.notice.empty()) {
        out += std::string("<div class=\"notice") + (frame.noticeIsError ? " error" : "") + "\">" +
               Escape(frame.notice) + "</div>";
    }
    out += "<h2>" + Escape(title) + "</h2>";
    out += body;
    out += "</main></body></html>";
    return out;
}

// Takes no PageFrame, as nobody is signed in yet, and so shows no navigation. A non-empty message
// is drawn as an error above the fields.
std::string SignInPage(std::string_view message) {
    std::string out = Head("登录");
    out += "<form class=\"signin\" method=\"post\" action=\"/signin\"><h2>运营后台登录</h2>";
    if (!message.empty()) out += "<div class=\"notice error\">" + Escape(message) + "</div>";
    out +=
        "<label>用户名<input type=\"text\" name=\"name\" autocomplete=\"username\" maxlength=\"32\" required>"
        "</label><label>密码<input type=\"password\" name=\"password\" autocomplete=\"current-password\" "
        "maxlength=\"256\" required></label><button type=\"submit\">登录</button></form></body></html>";
    return out;
}

std::string OverviewBody(const Overview& overview) {
    const TodayFigures& t = overview.today;
    // card inserts value unescaped, which holds because its callers pass only digits, a dash or
    // Duration's text.
    auto card = [](const char* label, const std::string& value) {
        return std::string("<div class=\"card\">") + label + "<b>" + value + "</b></div>";
    };
    std::string out =
        "<div class=\"cards\">" + card("今日活跃", std::to_string(t.activeToday)) +
        card("本周活跃", std::to_string(t.activeThisWeek)) + card("今日新玩家", std::to_string(t.newToday)) +
        card("待审核提现", std::to_string(overview.waiting)) +
        card("最久等待", overview.waiting > 0 ? Duration(overview.oldestWaitMs) : std::string("—")) +
        "</div>";
    // Today's money per tier against its day budget: paid, on its way (in review or paying), returned.
    out += "<h3>今日提现（按档位，对照每日预算）</h3>";
    constexpr int kWidth = 640, kRow = 34, kLabel = 90;
    std::string bars;
    int y = 0;
    for (const Overview::Tier& tier : overview.tiers) {
        // The nested choice in the loop yields a reference to one of these three sums and adds to
        // it. A status that is neither paid, rejected nor failed counts as pending, so a new
        // status would land there too.
        std::int64_t paid = 0, pending = 0, returned = 0;
        for (const TodayFigures::Withdrawals& w : t.withdrawals) {
            if (w.degree != tier.id) continue;
            (w.status == OrderStatus::kPaid                                             ? paid
             : (w.status == OrderStatus::kRejected || w.status == OrderStatus::kFailed) ? returned
                                                                                        : pending) += w.cash;
        }
        // The full bar stands for the budget or today's total, whichever is larger, and the 1
        // prevents division by zero on a tier with neither. With a budget of 10000 and 20000 in
        // total, the bar spans 20000 and the budget mark falls halfway, at x = 90 + 270 = 360.
        const std::int64_t scale = std::max<std::int64_t>({tier.dayBudget, paid + pending + returned, 1});
        auto width = [&](std::int64_t fen) {
            // The bar is 640 - 90 - 10 = 540 pixels wide. Cutting each part down to whole pixels
            // keeps the stacked parts from outgrowing it.
            return int(double(fen) / double(scale) * (kWidth - kLabel - 10));
        };
        const int wPaid = width(paid), wPending = width(pending), wReturned = width(returned);
        const std::string row = std::to_string(y);
        bars += "<text x=\"0\" y=\"" + std::to_string(y + 18) + "\" font-size=\"13\">档位 " +
                std::to_string(tier.id) + " · " + Yuan(tier.cash) + "</text>";
        bars += "<rect x=\"" + std::to_string(kLabel) + "\" y=\"" + row + "\" width=\"" +
                std::to_string(kWidth - kLabel - 10) + "\" height=\"24\" fill=\"#ebe6da\"/>";
        bars += "<rect x=\"" + std::to_string(kLabel) + "\" y=\"" + row + "\" width=\"" +
                std::to_string(wPaid) + "\" height=\"24\" fill=\"#2e7d32\"/>";
        bars += "<rect x=\"" + std::to_string(kLabel + wPaid) + "\" y=\"" + row + "\" width=\"" +
                std::to_string(wPending) + "\" height=\"24\" fill=\"#f9a825\"/>";
        bars += "<rect x=\"" + std::to_string(kLabel + wPaid + wPending) + "\" y=\"" + row + "\" width=\"" +
                std::to_string(wReturned) + "\" height=\"24\" fill=\"#9e9e9e\"/>";
        if (tier.dayBudget > 0) {
            const int x = kLabel + width(tier.dayBudget);
            bars += "<line x1=\"" + std::to_string(x) + "\" x2=\"" + std::to_string(x) + "\" y1=\"" + row +
                    "\" y2=\"" + std::to_string(y + 28) + "\" stroke=\"#b3261e\" stroke-width=\"2\"/>";
        }
        bars += "<text x=\"" + std::to_string(kWidth - 16) + "\" y=\"" + std::to_string(y + 17) +
                "\" font-size=\"12\" text-anchor=\"end\">" + Yuan(paid) + " / " +
                (tier.dayBudget > 0 ? Yuan(tier.dayBudget) : std::string("不限")) + "</text>";
        y += kRow;
    }
    out += "<svg role=\"img\" aria-label=\"今日提现\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
           std::to_string(std::max(y, kRow)) + "\">" + bars + "</svg>";
    out +=
        "<p><span style=\"color:#2e7d32\">■</span> 已支付 <span style=\"color:#f9a825\">■</span> "
        "审核或支付中 "
        "<span style=\"color:#9e9e9e\">■</span> 已退回 <span style=\"color:#b3261e\">|</span> 每日预算</p>";
    out +=
        "<h3>游戏接口请求（自启动以来）</h3><table><tr><th>接口</th><th>请求</th><th>出错（ec≠0）</"
        "th><th>p50</th>"
        "<th>p99</th></tr>";
    // Takes seconds and shows milliseconds: 0.005 gives 5 ms as an upper bound. An infinite value
    // has no bound to show and gets the fixed text, which is already escaped because the result
    // goes into the table as it is.
    auto ms = [](double seconds) {
        if (seconds == std::numeric_limits<double>::infinity()) return std::string("&gt; 2.5 s");
        char text[32];
        std::snprintf(text, sizeof text, "≤ %g ms", seconds * 1000);
        return std::string(text);
    };
    for (const RequestMetrics::ActionSummary& a : overview.requests) {
        out += "<tr><td>" + Escape(a.action) + "</td><td>" + std::to_string(a.requests) + "</td><td>" +
               std::to_string(a.errors) + "</td><td>" + ms(a.p50) + "</td><td>" + ms(a.p99) + "</td></tr>";
    }
    out += "</table>";
    return out;
}

// nowMs is the reference for both waiting time and account age, so all rows are measured at the
// same moment. formatTime comes from the caller, which keeps the calendar and its time zone out of
// this code.
std::string ReviewBody(const std::vector<ReviewItem>& items, std::int64_t nowMs, bool reviewer,
                       const std::string& csrf, const std::function<std::string(std::int64_t)>& formatTime) {
    if (items.empty()) return "<p>没有等待审核的提现。</p>";
    std::string out =
        "<table><tr><th>订单</th><th>玩家</th><th>金额（元）</th><th>申请时间</th><th>已等待</th><th>注册</"
        "th>"
        "<th>登录天数</th><th>视频</th><th>余额 / 已提现</th><th>验证最高分 / "
        "上报最高分</th><th>以往提现</th>"
        "<th>微信</th>";
    // The heading and the cell further down hang on the same flag, so the columns stay aligned for
    // both roles.
    if (reviewer) out += "<th>处理</th>";
    out += "</tr>";
    for (const ReviewItem& item : items) {
        const std::string order = std::to_string(item.orderId);
        out += "<tr><td>" + order + "</td><td>" + std::to_string(item.playerId) + " " +
               Escape(item.nickName.value_or("")) + "</td><td>" + Yuan(item.cash) + "</td><td>" +
               Escape(formatTime(item.insertMs)) + "</td><td>" + Duration(nowMs - item.insertMs) +
               "</td><td>" + Duration(nowMs - item.createdMs) + "前</td><td>" +
               std::to_string(item.loginDay) + "</td><td>" + std::to_string(item.videoNum) + "</td><td>" +
               Yuan(item.totalCash) + " / " + Yuan(item.totalPay) + "</td><td>" +
               Optional(item.verifiedBest) + " / " + Optional(item.claimedBest) + "</td><td>" +
               std::to_string(item.earlierWithdrawals) + "</td><td>" + (item.openId ? "已绑定" : "未绑定") +
               "</td>";
        if (reviewer) {
            // Both forms need their own copy of these fields, because a browser sends only the
            // fields of the form whose button was pressed. order holds digits only and needs no
            // escaping.
            const std::string hidden = "<input type=\"hidden\" name=\"csrf\" value=\"" + Escape(csrf) +
                                       "\"><input type=\"hidden\" name=\"order\" value=\"" + order + "\">";
            out +=
                "<td><form method=\"post\" action=\"/review/approve\">" + hidden +
                "<button type=\"submit\">通过</button></form><form method=\"post\" "
                "action=\"/review/reject\">" +
                hidden +
                "<input type=\"text\" name=\"reason\" placeholder=\"拒绝原因\" maxlength=\"100\" required> "
                "<button class=\"plain\" type=\"submit\">拒绝</button></form></td>";
        }
        out += "</tr>";
    }
    out += "</table>";
    return out;
}

std::string AuditBody(const std::vector<AuditEntry>& entries,
                      const std::function<std::string(std::int64_t)>& formatTime) {
    if (entries.empty()) return "<p>还没有操作记录。</p>";
    std::string out =
        "<table><tr><th>#</th><th>时间</th><th>操作员</th><th>操作</th><th>对象</th><th>之前</th><th>之后</"
        "th></tr>";
    for (const AuditEntry& e : entries) {
        // The long class breaks before and after at any character, so a long unbroken value does
        // not stretch the table.
        out += "<tr><td>" + std::to_string(e.id) + "</td><td>" + Escape(formatTime(e.atMs)) + "</td><td>" +
               Escape(e.operatorName) + "</td><td>" + Escape(e.action) + "</td><td>" + Escape(e.subject) +
               "</td><td class=\"long\">" + Escape(e.before) + "</td><td class=\"long\">" + Escape(e.after) +
               "</td></tr>";
    }
    out += "</table>";
    return out;
}

// The search is a get, so the query stays in the address and the result can be reopened. No query
// returns the bare form; a query without matches says so, which keeps the two cases apart.
std::string PlayersBody(const std::string& query, const std::vector<PlayerRow>& players) {
    std::string out =
        "<form method=\"get\" action=\"/players\"><input type=\"text\" name=\"q\" value=\"" + Escape(query) +
        "\" placeholder=\"玩家 ID、昵称或 openid\" maxlength=\"64\"> <button type=\"submit\">查找</button>"
        "</form>";
    if (query.empty()) return out;
    if (players.empty()) return out + "<p>没有找到玩家。</p>";
    out +=
        "<table><tr><th>ID</th><th>昵称</th><th>微信</th><th>余额</th><th>已提现</th><th>视频</th><th>状态</"
        "th></tr>";
    for (const PlayerRow& p : players) {
        const std::string id = std::to_string(p.id);
        out += "<tr><td><a href=\"/player?id=" + id + "\">" + id + "</a></td><td>" +
               Escape(p.nickName.value_or("")) + "</td><td>" + (p.openId ? "已绑定" : "未绑定") +
               "</td><td>" + Yuan(p.totalCash) + "</td><td>" + Yuan(p.totalPay) + "</td><td>" +
               std::to_string(p.videoNum) + "</td><td>" + (p.banned ? "已封禁" : "正常") + "</td></tr>";
    }
    return out + "</table>";
}

std::string PlayerBody(const PlayerRow& p, const std::vector<WithdrawalRecord>& withdrawals, bool reviewer,
                       const std::string& csrf, const std::function<std::string(std::int64_t)>& formatTime) {
    const std::string id = std::to_string(p.id);
    std::string out =
        "<table><tr><th>ID</th><td>" + id + "</td></tr><tr><th>昵称</th><td>" +
        Escape(p.nickName.value_or("")) + "</td></tr><tr><th>微信</th><td>" +
        (p.openId ? "已绑定" : "未绑定") + "</td></tr><tr><th>余额 / 已提现</th><td>" + Yuan(p.totalCash) +
        " / " + Yuan(p.totalPay) + "</td></tr><tr><th>视频 / 登录天数</th><td>" + std::to_string(p.videoNum) +
        " / " + std::to_string(p.loginDay) + "</td></tr><tr><th>最高分 / 本周最高分</th><td>" +
        Optional(p.bestScore) + " / " + Optional(p.weeklyBest) + "</td></tr><tr><th>状态</th><td>" +
        (p.banned ? "已封禁" : "正常") + "</td></tr></table>";
    if (reviewer) {
        const std::string hidden = "<input type=\"hidden\" name=\"csrf\" value=\"" + Escape(csrf) +
                                   "\"><input type=\"hidden\" name=\"id\" value=\"" + id + "\">";
        // Exactly one action is offered, the one that changes the current state. Banning asks for
        // a reason and unbanning does not; the required and maxlength marks act only in the
        // browser.
        if (p.banned) {
            out += "<p><form method=\"post\" action=\"/player/unban\">" + hidden +
                   "<button type=\"submit\">解除封禁</button></form></p>";
        } else {
            out +=
                "<p><form method=\"post\" action=\"/player/ban\">" + hidden +
                "<input type=\"text\" name=\"reason\" placeholder=\"封禁原因\" maxlength=\"100\" required> "
                "<button type=\"submit\">封禁</button></form></p>";
        }
    }
    out += "<h3>提现记录</h3>";
    if (withdrawals.empty()) return out + "<p>暂无提现记录。</p>";
    out += "<table><tr><th>订单</th><th>金额</th><th>状态</th><th>时间</th><th>拒绝原因</th></tr>";
    for (const WithdrawalRecord& r : withdrawals) {
        out += "<tr><td>" + std::to_string(r.orderId) + "</td><td>" + Yuan(r.cash) + "</td><td>" +
               StatusText(Stored(r.status)) + "</td><td>" + Escape(formatTime(r.insertMs)) + "</td><td>" +
               Escape(r.reason) + "</td></tr>";
    }
    return out + "</table>";
}

// Writes one section per cluster with its accounts and, for a reviewer, one form that bans the
// group's remaining accounts together.
std::string FraudBody(const std::vector<signals::Cluster>& clusters, bool reviewer, const std::string& csrf,
                      const std::function<std::string(std::int64_t)>& formatTime) {
    // The first three counts come from the signals constants, while the hour and the minute are
    // fixed words, so a change to those limits means editing this sentence too.
    std::string out = "<p>同一网段同一天注册 " + std::to_string(signals::kAccountsPerPrefixDay) +
                      " 个以上账号（近 " + std::to_string(signals::kAccountDays) +
                      " 天）；视频事件连续以最短间隔上报 1 小时以上；录像校验被拒 " +
                      std::to_string(signals::kVerifyFailures) + " 次以上；档位开放 1 分钟内提现。</p>";
    if (clusters.empty()) return out + "<p>没有可疑的账号群。</p>";
    for (const signals::Cluster& c : clusters) {
        out += "<section class=\"cluster\" data-kind=\"" + Escape(c.kind) + "\"><h3>" + Escape(c.title) +
               "（已封禁 " + std::to_string(c.banned()) + " / " + std::to_string(c.players.size()) +
               "）</h3><table><tr><th>ID</th><th>昵称</th><th>注册</th><th>最长快速视频</th><th>校验被拒</th>"
               "<th>档位开放即提现</th><th>状态</th></tr>";
        std::string ids;
        for (const PlayerSignals& p : c.players) {
            const std::string id = std::to_string(p.playerId);
            // Collects only accounts not yet banned, with a comma before each but the first: 7, 9
            // and 12, with 9 banned, give 7,12.
            if (!p.banned) ids += (ids.empty() ? "" : ",") + id;
            out += "<tr><td><a href=\"/player?id=" + id + "\">" + id + "</a></td><td>" +
                   Escape(p.nickName.value_or("")) + "</td><td>" + Escape(formatTime(p.createdMs)) +
                   "</td><td>" + std::to_string(p.quickRunVideos) + " 次 / " + Duration(p.quickRunMs) +
                   "</td><td>" + std::to_string(p.verifyFailures) + "</td><td>" +
                   (p.quickWithdrawals > 0
                        ? std::to_string(p.quickWithdrawals) + " 次，最快 " +
                              std::to_string(p.quickestWithdrawalMs.value_or(0) / 1000) + " 秒"
                        : std::string("—")) +
                   "</td><td>" + (p.banned ? "已封禁" : "正常") + "</td></tr>";
        }
        out += "</table>";
        // With every account banned, ids is empty and the form is left out. The count on the
        // button depends on that, as it is the number of commas plus one: 7,12 has one comma and
        // gives 2.
        if (reviewer && !ids.empty()) {
            out +=
                "<form method=\"post\" action=\"/fraud/ban\"><input type=\"hidden\" name=\"csrf\" value=\"" +
                Escape(csrf) + "\"><input type=\"hidden\" name=\"cluster\" value=\"" + Escape(c.key) +
                "\"><input type=\"hidden\" name=\"ids\" value=\"" + ids +
                "\"><input type=\"text\" name=\"reason\" value=\"" + Escape(c.title) +
                "\" maxlength=\"100\" required> <button type=\"submit\">封禁这一群未封禁的 " +
                std::to_string(std::count(ids.begin(), ids.end(), ',') + 1) + " 个账号</button></form>";
        }
        out += "</section>";
    }
    return out;
}

// The served and the latest version are shown separately because an instance may still run an
// older one just after a save. Served version 0 stands for the file read at start, and a latest
// version of 0 means there is no saved one to describe, so that part is left out.
std::string ConfigBody(const ConfigPage& page, bool reviewer, const std::string& csrf) {
    std::string out = "<p>本实例正在使用：" +
                      (page.servedVersion == 0 ? std::string("启动时的配置文件")
                                               : "第 " + std::to_string(page.servedVersion) + " 版") +
                      "。";
    if (page.latestVersion > 0) {
        out += "最新保存：第 " + std::to_string(page.latestVersion) + " 版，" + Escape(page.savedBy) + "，" +
               Escape(page.savedAt) + "。";
    }
    out +=
        "</p><p>难度表（gameConfig，改动时须换一个新的 "
        "version）、提现档位（tiers）和周榜奖励（weekRankBrackets），"
        "按启动配置文件的格式和规则检查；每次保存成为新的一版，所有实例在几秒内改用它，旧版难度表下玩的对局仍"
        "可校验。</p>";
    if (!reviewer) return out + "<pre>" + Escape(page.document) + "</pre>";
    // Escaping lets the document contain markup, even a closing textarea tag, without ending the
    // field; the browser turns it back, so the post holds the characters themselves.
    out += "<form method=\"post\" action=\"/config\"><input type=\"hidden\" name=\"csrf\" value=\"" +
           Escape(csrf) +
           "\"><textarea name=\"document\" rows=\"30\" spellcheck=\"false\" "
           "style=\"width:100%;font-family:monospace;font-size:12px\">" +
           Escape(page.document) + "</textarea><p><button type=\"submit\">保存为新版本</button></p></form>";
    return out;
}

}  // namespace server::admin
