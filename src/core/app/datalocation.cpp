/*
 * Decides where the program writes its data and where it reads its shipped files. isInstalled
 * compares the cleaned executable folder with the package's bin folder. resolve uses that answer
 * to set resources only for an installed program, then takes the first that applies: --home, the
 * build tree, the system setting's Home, the user's data folder. Every return gives either home
 * and source, or a refusal with home left empty.
 */
#include "app/datalocation.h"

#include "printing/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace datalocation {

bool isInstalled(const Inputs &in) {
    // If either folder is unknown the program counts as run from a build tree.
    if (in.installedBinFolder.isEmpty() || in.executableFolder.isEmpty())
        return false;
    // cleanPath drops trailing separators and "." parts, so "/usr/bin/" and "/usr/bin" compare
    // equal.
    return QDir::cleanPath(in.executableFolder) == QDir::cleanPath(in.installedBinFolder);
}

Folders resolve(const Inputs &in) {
    Folders f;
    const bool installed = isInstalled(in);
    // Set before the --home check, so an installed program started with --home still reads its
    // shipped files from the installed data folder.
    if (installed)
        f.resources = QDir::cleanPath(in.installedDataFolder);
    if (!in.homeOption.isEmpty()) {
        // A relative --home is made absolute against the process's current directory.
        f.home = QDir::cleanPath(QDir(in.homeOption).absolutePath());
        f.source = Source::HomeOption;
        return f;
    }
    if (!installed) {
        f.home = QDir::cleanPath(in.executableFolder);
        f.source = Source::BuildTree;
        return f;
    }
    // A setting that is there but cannot be read must not quietly send this account's data to a
    // private folder while the other accounts of the till use the shared one.
    if (!in.systemConfig.isEmpty() && QFileInfo::exists(in.systemConfig)) {
        IniFile ini;
        // Source stays at its BuildTree default here, so callers must test refusal rather than
        // source.
        if (!ini.load(in.systemConfig)) {
            f.refusal = QStringLiteral("无法读取系统设置文件 %1，数据文件夹未定，程序不能启动。")
                            .arg(QDir::toNativeSeparators(in.systemConfig));
            return f;
        }
        const QString shared = ini.value(kPathsSection, kHomeKey).trimmed();
        // A blank or missing Home falls through to the user's own folder.
        if (!shared.isEmpty()) {
            if (QDir::isRelativePath(shared)) {
                f.refusal = QStringLiteral("系统设置文件 %1 中的 [Paths] Home=%2 不是完整路径，程序不能启动。")
                                .arg(QDir::toNativeSeparators(in.systemConfig), shared);
                return f;
            }
            f.home = QDir::cleanPath(shared);
            f.source = Source::SystemSetting;
            return f;
        }
    }
    if (in.userDataFolder.isEmpty()) {
        f.refusal = QStringLiteral("找不到当前用户的数据文件夹，请用 --home 指定数据文件夹。");
        return f;
    }
    f.home = QDir::cleanPath(in.userDataFolder);
    f.source = Source::UserFolder;
    return f;
}

} // namespace datalocation
