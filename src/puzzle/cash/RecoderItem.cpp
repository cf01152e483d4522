/*
 * Fills one withdrawal row from a single RecordData line, skipping each widget that is not set.
 * The reason is shortened by counting UTF-8 characters rather than bytes.
 */
#include "puzzle/cash/RecoderItem.h"

#include "engine/ui/Text.h"
#include "puzzle/cash/CashFormat.h"

void RecoderItem::Inits(const RecordData& line) {
    if (weeklyTag) weeklyTag->SetActive(line.isWeekly);
    if (tierTag) tierTag->SetActive(!line.isWeekly);
    if (txtCash) txtCash->text = CashFormat::YuanWithUnit(line.cash);
    if (txtStatus) {
        txtStatus->text = RecordData::StatusText(line.status);
        // Any status not listed, including an unknown one, gets the pending colour; its text is
        // then empty.
        switch (line.status) {
            case 4:
                txtStatus->color = paidColor;
                break;
            case 2:
            case 5:
            case 6:
                txtStatus->color = failedColor;
                break;
            default:
                txtStatus->color = pendingColor;
                break;
        }
    }
    if (txtTime) txtTime->text = line.insertTime;
    if (txtReason) {
        // Cut between UTF-8 characters, never inside one.
        size_t end = 0, chars = 0;
        while (end < line.reason.size() && chars < kReasonChars) {
            ++end;
            // Continuation bytes have the form 10xxxxxx, so a three-byte Chinese character moves
            // `end` from 0 to 3 but counts once.
            while (end < line.reason.size() && (static_cast<unsigned char>(line.reason[end]) & 0xC0) == 0x80)
                ++end;
            ++chars;
        }
        // Fifteen characters become fourteen plus the ellipsis; exactly fourteen stay whole.
        const std::string shown = line.reason.substr(0, end) + (end < line.reason.size() ? "…" : "");
        txtReason->text = shown.empty() ? std::string() : "原因：" + shown;
        txtReason->color = failedColor;
    }
}
