#pragma once

#include <QString>

// Where the program keeps what it writes (the application folder: data/, config.ini, backup/,
// help/, error.log) and where it reads the files it ships.
//
// Run from a build tree, the application folder is the executable's folder. Installed (the
// executable sits in the folder the package puts it in), that folder is read-only: the data goes to
// the folder named by the system-wide setting ([Paths] Home= in /etc/tarvel/config.ini, for a till
// shared by several accounts), else to the user's own data folder. --home DIR wins in both cases.
namespace datalocation {

struct Inputs {
    QString executableFolder;    // canonical folder of the running executable
    QString installedBinFolder;  // where the package installs the executable (canonical when it exists)
    QString installedDataFolder; // the shipped read-only files of an installed program
    QString homeOption;          // --home DIR as typed, or empty
    QString systemConfig;        // path of the system-wide setting file
    QString userDataFolder;      // the user's own data folder for this program
};

enum class Source { BuildTree, HomeOption, SystemSetting, UserFolder };

struct Folders {
    QString home;      // the application folder, absolute
    QString resources; // shipped read-only files; empty: the copies built into the program
    Source source = Source::BuildTree;
    QString refusal; // set when no folder can be chosen: the text says why, home is empty
};

bool isInstalled(const Inputs &in);
Folders resolve(const Inputs &in);

// The section and key of the system-wide setting.
inline const QString kPathsSection = QStringLiteral("Paths");
inline const QString kHomeKey = QStringLiteral("Home");

} // namespace datalocation
