#pragma once
// What a plan navigator knows of the record it steps through: whether the shown
// entry is the first or the last, whether it may be changed or is being edited,
// and whether there is anything at all. Writing a changed value makes the
// navigator enable or disable the buttons that depend on it.
class TWplNavigator;

class TkvDataLink {
public:
    explicit TkvDataLink(TWplNavigator* ANav);
    TkvDataLink(const TkvDataLink&) = delete;
    TkvDataLink& operator=(const TkvDataLink&) = delete;

    bool CanModify() const { return FCanModify; }
    bool Editing() const { return FEditing; }
    bool Bof() const { return FBOF; }
    bool Active() const { return FActive; }
    bool Eof() const { return FEOF; }

    void SetCanModify(bool Value);  // only stored: it counts at the next update
    void SetEditing(bool Value);    // insert, edit, post, cancel, refresh
    void SetBof(bool Value);        // first, prior, next, last, delete
    void SetActive(bool Value);     // every button
    void SetEof(bool Value);        // first, prior, next, last, delete

private:
    TWplNavigator* FNavigator;
    bool FCanModify = false;
    bool FEditing = false;
    bool FBOF = false;
    bool FActive = false;
    bool FEOF = false;
};
