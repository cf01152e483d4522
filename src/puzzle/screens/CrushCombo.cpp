/*
 * Writes the number, plays the burst once on track 0 and shakes the board, skipping whichever of
 * the three is absent.
 */
#include "puzzle/screens/CrushCombo.h"

#include <string>

#include "engine/GameObject.h"
#include "puzzle/board/HexField.h"

void CrushCombo::Show(int combo) {
    if (txtCombo) txtCombo->text = std::to_string(combo);
    if (sgCombo) {
        sgCombo->gameObject().SetActive(true);
        sgCombo->SetAnimation(0, "animation", false);
    }
    if (Puzzle::HexField* field = Puzzle::HexField::inst()) field->Shake();
}
