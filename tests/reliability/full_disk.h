#pragma once
// A real full filesystem for the save tests, of one of two kinds:
// - Tmpfs: a 64 KiB tmpfs mounted on a temporary folder (when this process
//   may mount one), filled to the last block; writes fail with ENOSPC.
//   CTest runs these tests in a user and mount namespace of their own
//   (tools/in_mount_namespace.sh), where any user may mount one; there a
//   failure to mount fails the test instead of skipping it
//   (FullDisk::mountRequired()).
// - SizeLimit: a temporary folder on the ordinary disk, with this process's
//   file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) lowered while armed;
//   a write beyond it is cut short, then fails with EFBIG.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

class FullDisk {
public:
    enum Kind { Tmpfs, SizeLimit };
    // The most a file may grow to while a SizeLimit disk is armed.
    static constexpr rlim_t LimitBytes = 100;

    explicit FullDisk(Kind kind)
        : kind_(kind)
    {
        if (!dir_.isValid()) {
            problem_ = QStringLiteral("no temporary folder");
            return;
        }
        if (kind_ == Tmpfs) {
            if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
                problem_ = QStringLiteral("this process may not mount a tmpfs: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            mounted_ = true;
        }
    }
    ~FullDisk()
    {
        release();
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // True under tools/in_mount_namespace.sh: a tmpfs can be mounted there,
    // so failing to is a fault rather than a reason to skip.
    static bool mountRequired() { return qEnvironmentVariableIsSet("KRN_MOUNT_NAMESPACE"); }

    // Empty when the disk can be made; otherwise why not.
    QString problem() const { return problem_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // The system's reason a save on this disk fails with.
    QString reason() const
    {
        return QString::fromLocal8Bit(std::strerror(kind_ == Tmpfs ? ENOSPC : EFBIG));
    }

    // Makes the disk full: fills the tmpfs, or lowers the size limit.
    bool arm()
    {
        if (kind_ == Tmpfs) {
            QFile filler(path(QStringLiteral(".filler")));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                return false;
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            // The last partial block too.
            while (filler.write(block.constData(), 1) == 1) {
            }
            return true;
        }
        if (armed_)
            return true;
        if (getrlimit(RLIMIT_FSIZE, &oldLimit_) != 0)
            return false;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = oldLimit_;
        small.rlim_cur = LimitBytes;
        armed_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
        return armed_;
    }

    // Lifts the size limit (a tmpfs stays full).
    void release()
    {
        if (!armed_)
            return;
        setrlimit(RLIMIT_FSIZE, &oldLimit_);
        std::signal(SIGXFSZ, oldHandler_);
        armed_ = false;
    }

    // The files in the folder, the filler left out.
    QStringList files() const
    {
        QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    Kind kind_;
    QTemporaryDir dir_;
    QString problem_;
    bool mounted_ = false;
    bool armed_ = false;
    rlimit oldLimit_{};
    void (*oldHandler_)(int) = SIG_DFL;
};
