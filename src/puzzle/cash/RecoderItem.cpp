/*
 * Writes one withdrawal record into its row, skipping elements that are not set. The two tags are
 * opposites, so at most one shows.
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
        switch (line.status) {
            case 4:
                txtStatus->color = paidColor;
                break;
            case 2:
            case 5:
            case 6:
                txtStatus->color = failedColor;
                break;
            // Takes 0, 1 and 3, and also any status number not listed above, so an unknown one
            // looks under way, not paid or failed.
            default:
                txtStatus->color = pendingColor;
                break;
        }
    }
    if (txtTime) txtTime->text = line.insertTime;
}
