#pragma once

#include <QString>

namespace zelq {

// The user's options as the settings window shows them at one moment. The jobs read them when
// they act, so a change in the settings window counts from the next action on.
struct ProgramOptions {
    int language = 0;         // interface language: 0 Russian, anything else English
    bool userPath = false;    // use the two typed directories rather than the defaults
    QString packPath;         // the typed packages directory
    QString unpackPath;       // the typed output directory
    QString compareFolder;    // the alternative folder for the comparison
    bool autoTree = false;    // build the content tree at start-up
    bool saveChoice = false;  // remember the unpack list between runs
    bool autoUnpack = false;  // unpack the remembered list at start-up
    bool checkCRC = false;    // unpack with comparison, keeping only new and changed files
    bool backupFiles = false; // keep ".bak" copies of replaced files
    bool openFolder = false;  // open the output folder after unpacking
};

} // namespace zelq
