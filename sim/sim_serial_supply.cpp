#include "sim/sim_serial_supply.h"

#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

SimSerialSupply::SimSerialSupply(QObject* parent)
    : SimEndpoint(parent)
{
}

SimSerialSupply::~SimSerialSupply()
{
    close();
}

bool SimSerialSupply::open(const QString& linkPath)
{
    close();
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return false;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return false;
    }
    char name[256];
    if (ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    termios tio{};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }
    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        const QByteArray path = QFile::encodeName(linkPath);
        if (existing.isSymLink())
            ::unlink(path.constData());
        else if (existing.exists()) {
            ::close(slave);
            ::close(master);
            return false;
        }
        if (::symlink(name, path.constData()) != 0) {
            ::close(slave);
            ::close(master);
            return false;
        }
        linkPath_ = linkPath;
    }
    master_ = master;
    slaveKeep_ = slave;
    slavePath_ = QString::fromLocal8Bit(name);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SimSerialSupply::readPending);
    return true;
}

void SimSerialSupply::close()
{
    delete notifier_;
    notifier_ = nullptr;
    if (master_ >= 0)
        ::close(master_);
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
    master_ = slaveKeep_ = -1;
    if (!linkPath_.isEmpty()) {
        // Remove the link only if it is still ours.
        const QFileInfo link(linkPath_);
        if (link.isSymLink() && link.symLinkTarget() == slavePath_)
            ::unlink(QFile::encodeName(linkPath_).constData());
        linkPath_.clear();
    }
    slavePath_.clear();
    pending_.clear();
}

void SimSerialSupply::readPending()
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            pending_.append(buf, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // A line that never ends must not grow without bound.
    if (pending_.size() > 4096 && !pending_.contains('\r'))
        pending_.clear();
    qsizetype cr;
    while ((cr = pending_.indexOf('\r')) >= 0) {
        QByteArray line = pending_.left(cr);
        pending_.remove(0, cr + 1);
        if (line.startsWith('\n'))
            line.remove(0, 1);
        QPointer<SimSerialSupply> self(this);
        const int fd = master_;
        process(line, [self, fd](const QByteArray& reply) {
            // A delayed reply goes only to the terminal it was asked on.
            if (!self || self->master_ != fd || fd < 0)
                return;
            qsizetype done = 0;
            while (done < reply.size()) {
                const ssize_t w = ::write(fd, reply.constData() + done, size_t(reply.size() - done));
                if (w > 0)
                    done += w;
                else if (!(w < 0 && errno == EINTR))
                    break;
            }
        });
        if (!self || master_ < 0)
            return;
    }
}
