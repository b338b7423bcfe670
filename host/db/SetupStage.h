#pragma once
// A private folder beside the targets of a setup command (demo, db init, db
// copy) in which the run builds its new files: databases with their journals,
// the plan file, the phrase file. Nothing in it carries a target's name until
// place() renames it there, so a run that fails or is killed before leaves
// every target as it was.
//
// The run holds the folder under an exclusive flock() while it lives, and the
// folder's name has a form of its own (".veltra-bau-XXXXXXXX.neu"): a stage
// of this user that no living run holds is a killed run's leftover, and
// removeLeftovers() removes it at the next run in that folder. Creating a
// stage and looking for leftovers take a lock on the folder around them, so a
// stage is never taken for a leftover in the moment before its run holds it.
#include <QString>

class TSetupStage {
public:
    // Creates the stage in folder, which must exist. Raises EInOutError.
    explicit TSetupStage(const QString& folder);
    // Removes the stage with whatever is still in it.
    ~TSetupStage();
    TSetupStage(const TSetupStage&) = delete;
    TSetupStage& operator=(const TSetupStage&) = delete;

    // The path in the stage for an entry of this name.
    QString path(const QString& name) const;
    // Renames a staged file or folder onto its target on the same file system
    // (an entry there is replaced as an entry, a link never followed) and
    // syncs the target's folder. Raises EInOutError naming the target.
    void place(const QString& staged, const QString& target) const;

    // The text (a message) with every path into a stage shown as the path of
    // the target it is built for.
    static QString targetText(const QString& text);

    // Removes the stages of killed runs in folder. Never raises: a leftover
    // that cannot be removed is tried again next time.
    static void removeLeftovers(const QString& folder);

private:
    QString FDir;
    int FLock = -1;
};
