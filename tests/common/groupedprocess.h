#ifndef GROUPEDPROCESS_H
#define GROUPEDPROCESS_H

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

// A program a test starts (the classroom host) in a process group of its
// own, so that it goes with everything it started (its log keepers, a child
// it forked and left hanging) when the test is done with it: the object's
// end kills the whole group, whether the test passed, failed (a QVERIFY
// returned early) or gave up waiting. Should the test process itself die
// first (ctest's time limit), the program is killed with it. The program gets
// a TMPDIR of its own, which goes with the object too: a host killed on
// purpose leaves its scratch files there, and a test can see what a host
// that ended by itself left behind.
class GroupedProcess : public QProcess
{
public:
    explicit GroupedProcess(QObject *parent = nullptr)
        : QProcess(parent)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        setChildProcessModifier([] { ownGroup(); });
#endif
    }
    ~GroupedProcess() override
    {
        endGroup();
    }
    GroupedProcess(const GroupedProcess &) = delete;
    GroupedProcess &operator=(const GroupedProcess &) = delete;

    // Kills every process left in the program's group, the program too if it
    // still runs, and waits for the program's end.
    void endGroup()
    {
        if (m_group > 0)
            ::kill(-m_group, SIGKILL);
        m_group = 0;
        if (state() != QProcess::NotRunning)
            waitForFinished(10000);
    }

    void start(const QString &program, const QStringList &arguments)
    {
        setProgram(program);
        setArguments(arguments);
        start();
    }
    void start()
    {
        QProcessEnvironment environment = processEnvironment();
        if (environment.isEmpty())
            environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        // Qt makes one under TMPDIR when the session has none.
        if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        setProcessEnvironment(environment);
        QProcess::start();
        // The child made its group before it ran the program.
        if (waitForStarted())
            m_group = pid_t(processId());
    }

    // The program's TMPDIR, and what is in it now.
    QString tmpDir() const
    {
        return m_tmp.path();
    }
    QStringList leftInTmpDir() const
    {
        return QDir(m_tmp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

protected:
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    void setupChildProcess() override
    {
        ownGroup();
    }
#endif

private:
    // In the child, before the program runs.
    static void ownGroup()
    {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    }

    QTemporaryDir m_tmp;
    QTemporaryDir m_runtime;
    pid_t m_group = 0;
};

#endif // GROUPEDPROCESS_H
