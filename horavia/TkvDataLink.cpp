/*
 * Each setter except SetCanModify stores its flag and calls the navigator only when the value
 * changes and a navigator was given. This lets the navigator re-enable just the buttons that
 * depend on that flag.
 */
#include "TkvDataLink.h"

#include "Wplnav.h"

TkvDataLink::TkvDataLink(TWplNavigator* ANav) : FNavigator(ANav) {}

void TkvDataLink::SetCanModify(bool Value) { FCanModify = Value; }

void TkvDataLink::SetEditing(bool Value) {
    if (FEditing == Value) return;
    FEditing = Value;
    if (FNavigator) FNavigator->EditingChanged();
}

void TkvDataLink::SetBof(bool Value) {
    if (FBOF == Value) return;
    FBOF = Value;
    if (FNavigator) FNavigator->DataChanged();
}

void TkvDataLink::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    if (FNavigator) FNavigator->ActiveChanged();
}

void TkvDataLink::SetEof(bool Value) {
    if (FEOF == Value) return;
    FEOF = Value;
    if (FNavigator) FNavigator->DataChanged();
}
