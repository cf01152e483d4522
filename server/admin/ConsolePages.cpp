#include "server/admin/ConsolePages.h"

#include <cstdio>
#include <functional>

namespace server::admin {

namespace {

const char* const kStyle = R"css(
body{font-family:"WenQuanYi Micro Hei","Noto Sans CJK SC",sans-serif;margin:0;background:#f4f1ea;color:#2b2b2b}
header{background:#b3261e;color:#fff;padding:10px 24px;display:flex;align-items:center;gap:24px}
header h1{font-size:18px;margin:0}
header nav a{color:#fff;margin-right:16px;text-decoration:none}
header form{margin-left:auto}
main{padding:20px 24px;max-width:1200px}
table{border-collapse:collapse;width:100%;background:#fff}
th,td{border-bottom:1px solid #e4dfd4;padding:6px 8px;text-align:left;font-size:14px;vertical-align:top}
th{background:#faf7f0}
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

std::string Head(std::string_view title) {
    return "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + Escape(title) +
           " · 蜂巢消消乐 运营后台</title><style>" + kStyle + "</style></head><body>";
}

std::string Duration(std::int64_t ms) {
    const std::int64_t minutes = ms / 60'000;
    if (minutes < 60) return std::to_string(minutes) + " 分钟";
    if (minutes < 48 * 60)
        return std::to_string(minutes / 60) + " 小时 " + std::to_string(minutes % 60) + " 分钟";
    return std::to_string(minutes / (24 * 60)) + " 天";
}

std::string Optional(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "—";
}

}  // namespace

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

std::string Yuan(std::int64_t fen) {
    char text[40];
    const char* sign = fen < 0 ? "-" : "";
    const std::uint64_t magnitude = fen < 0 ? 0 - std::uint64_t(fen) : std::uint64_t(fen);
    std::snprintf(text, sizeof text, "%s%llu.%02llu", sign, static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return text;
}

std::string Page(const PageFrame& frame, std::string_view title, std::string_view body) {
    std::string out = Head(title);
    out +=
        "<header><h1>蜂巢消消乐 运营后台</h1><nav><a href=\"/\">今日</a><a href=\"/review\">提现审核</a>"
        "<a href=\"/players\">玩家</a><a href=\"/audit\">操作日志</a></nav>";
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
    std::string out = "<div class=\"cards\"><div class=\"card\">待审核提现<b>" +
                      std::to_string(overview.waiting) + "</b></div><div class=\"card\">最久等待<b>" +
                      (overview.waiting > 0 ? Duration(overview.oldestWaitMs) : std::string("—")) +
                      "</b></div></div>";
    out += "<h3>游戏接口请求</h3><pre>" + Escape(overview.requestMetrics) + "</pre>";
    return out;
}

std::string ReviewBody(const std::vector<ReviewItem>& items, std::int64_t nowMs, bool reviewer,
                       const std::string& csrf, const std::function<std::string(std::int64_t)>& formatTime) {
    if (items.empty()) return "<p>没有等待审核的提现。</p>";
    std::string out =
        "<table><tr><th>订单</th><th>玩家</th><th>金额（元）</th><th>申请时间</th><th>已等待</th><th>注册</"
        "th>"
        "<th>登录天数</th><th>视频</th><th>余额 / 已提现</th><th>验证最高分 / "
        "上报最高分</th><th>以往提现</th>"
        "<th>微信</th>";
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
        out += "<tr><td>" + std::to_string(e.id) + "</td><td>" + Escape(formatTime(e.atMs)) + "</td><td>" +
               Escape(e.operatorName) + "</td><td>" + Escape(e.action) + "</td><td>" + Escape(e.subject) +
               "</td><td>" + Escape(e.before) + "</td><td>" + Escape(e.after) + "</td></tr>";
    }
    out += "</table>";
    return out;
}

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
               std::to_string(r.status) + "</td><td>" + Escape(formatTime(r.insertMs)) + "</td><td>" +
               Escape(r.reason) + "</td></tr>";
    }
    return out + "</table>";
}

}  // namespace server::admin
