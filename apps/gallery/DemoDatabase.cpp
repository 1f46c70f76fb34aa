/*
 * Builds a small SQLite file with users, pictures and notes and connects tables to it.
 * AttachDemoDatabase picks the tables that have no database name and, if there are some, calls
 * EnsureDemoDatabase, which makes the folders, fills a temporary file through Db and links it to
 * its final name. The list in DemoLogins feeds both the stored rows and the hint shown to the
 * user, so the two agree.
 */
#include "DemoDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ZELTDBPasswordDlg.h"
#include "vcl/DBTables.h"

namespace gallery {

namespace {

// Makes the folder and its parents, as mkdir -p does.
void MakeFolders(const vcl::String& path) {
    // Each '/' after the first character ends one folder to make, and so does the end of the path:
    // "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips the root.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        vcl::String part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) == 0) continue;
        // Saved before stat, which may overwrite errno.
        const int err = errno;
        struct stat st {};
        // A folder that exists is as good as a new one, also when another process made it a moment
        // ago.
        if (err == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        throw vcl::EInOutError("Cannot make the folder " + part + " for the demo database: " +
                               (err == EEXIST ? "a file of that name is in the way" : std::strerror(err)));
    }
}

// A picture for the pictures table, as PNG or BMP bytes: formats that Qt
// writes itself, without loading an image plug-in into the gallery.
std::string DrawPicture(const QColor& top, const QColor& bottom, const QString& title, const char* format) {
    QImage img(320, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    // The gradient covers the whole image, which QImage leaves uninitialised when it is made.
    p.fillRect(img.rect(), sky);
    p.setBrush(QColor(0xff, 0xd8, 0x4a));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(250, 58), 26, 26);
    p.setBrush(QColor(0x2f, 0x5d, 0x3a));
    p.drawPolygon(QPolygonF({QPointF(0, 200), QPointF(0, 140), QPointF(90, 95), QPointF(170, 150), QPointF(240, 110),
                             QPointF(320, 160), QPointF(320, 200)}));
    QFont f = p.font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(12, 10, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, title);
    // The painter lets go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes.toStdString();
}

// Owns one SQLite connection for the length of a scope and turns SQLite's error codes into
// EInOutError. A transaction still open when the destructor closes the connection is rolled back.
class Db {
public:
    // Writes File; messages name Shown, the file it becomes.
    Db(const vcl::String& File, const vcl::String& Shown) : FPath(Shown) {
        if (sqlite3_open_v2(File.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            Fail("open");
    }
    ~Db() { sqlite3_close(FDb); }
    void Exec(const char* sql) {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("write");
    }
    // One row of texts and blobs; a value is bound as a parameter.
    void Insert(const char* sql, const std::vector<std::pair<std::string, bool>>& values) {
        // The bool beside each value chooses blob (true) or text (false). SQLite counts parameters
        // from 1, hence the start of i, and SQLITE_TRANSIENT makes it copy the bytes.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(FDb, sql, -1, &st, nullptr) != SQLITE_OK) Fail("write");
        int i = 1;
        for (const auto& [v, blob] : values) {
            if (blob) sqlite3_bind_blob(st, i++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else sqlite3_bind_text(st, i++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        int rc = sqlite3_step(st);
        // The statement is finalized before the result is looked at, so a failed insert does not
        // leave it open and block closing the connection. An INSERT returns no rows, so success is
        // SQLITE_DONE.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) Fail("write");
    }

private:
    [[noreturn]] void Fail(const char* what) {
        // FDb is null when SQLite could not allocate a connection; there is no message to ask for
        // then.
        throw vcl::EInOutError(vcl::String("Cannot ") + what + " the demo database " + FPath + ": " +
                               (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
    }
    vcl::String FPath;
    sqlite3* FDb = nullptr;
};

}  // namespace

const std::vector<DemoLogin>& DemoLogins() {
    static const std::vector<DemoLogin> logins = {{"admin", "zeldlgs", false}, {"guest", "Welcome-2", true}};
    return logins;
}

vcl::String DemoLoginHint() {
    vcl::String hint = "to sign in type";
    // The first sign-in follows a blank and later ones follow " or ", so two entries read "to sign
    // in type A / B (...) or C / D (...)".
    const char* sep = " ";
    for (const DemoLogin& l : DemoLogins()) {
        hint += sep + vcl::String(l.UserName) + " / " + l.Password +
                (l.Hashed ? " (stored as a yescrypt hash)" : " (stored as typed)");
        sep = " or ";
    }
    return hint;
}

vcl::String DemoDatabaseFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, as the desktop tools treat it.
    if (data && data[0] == '/') return vcl::String(data) + "/zeldlgs";
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives /tmp/.local/share/zeldlgs.
    return vcl::String(home && home[0] ? home : "/tmp") + "/.local/share/zeldlgs";
}

vcl::String DemoDatabasePath() { return DemoDatabaseFolder() + "/gallery-demo.sqlite"; }

void EnsureDemoDatabase(const vcl::String& Path) {
    // A file that exists is left as it is, with whatever the user has changed in it.
    if (access(Path.c_str(), F_OK) == 0) return;
    const std::size_t slash = Path.rfind('/');
    // A bare file name has no slash and "/x.sqlite" has it at 0; neither has a folder to make.
    if (slash != vcl::String::npos && slash > 0) MakeFolders(Path.substr(0, slash));
    // The process id keeps two galleries from writing the same file. It lies beside Path because
    // link works within one file system.
    const vcl::String part = Path + ".part-" + std::to_string(getpid());
    // A leftover from an earlier process with the same id would make CREATE TABLE fail.
    unlink(part.c_str());
    try {
        Db db(part, Path);
        db.Exec("BEGIN;"
                "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL, password TEXT NOT NULL);"
                // User names match whatever the letter case of the ASCII letters.
                "CREATE UNIQUE INDEX users_name ON users (name COLLATE NOCASE);"
                "CREATE TABLE pictures (id INTEGER PRIMARY KEY, title TEXT NOT NULL, picture BLOB);"
                "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT NOT NULL, body TEXT);");
        for (const DemoLogin& l : DemoLogins())
            db.Insert("INSERT INTO users (name, password) VALUES (?, ?)",
                      {{l.UserName, false},
                       {l.Hashed ? ZELTDBPasswordDlg::HashPassword(l.Password) : vcl::String(l.Password), false}});
        db.Insert("INSERT INTO pictures (title, picture) VALUES (?, ?)",
                  {{"Hills at noon (PNG)", false},
                   {DrawPicture(QColor(0x4a, 0x90, 0xd9), QColor(0xbf, 0xe3, 0xff), "zeldlgs demo: PNG", "PNG"), true}});
        db.Insert("INSERT INTO pictures (title, picture) VALUES (?, ?)",
                  {{"Hills at dusk (BMP)", false},
                   {DrawPicture(QColor(0x3b, 0x2a, 0x6b), QColor(0xf2, 0x8c, 0x5a), "zeldlgs demo: BMP", "BMP"), true}});
        db.Insert("INSERT INTO notes (title, body) VALUES (?, ?)",
                  {{"Welcome", false},
                   {"This note is the body field of the first record of the notes table.\n\n"
                    "Type into it and close the window with the check mark: the memo viewer posts the record, "
                    "and the next time the note opens it shows what you typed.\n",
                    false}});
        db.Insert("INSERT INTO notes (title, body) VALUES (?, ?)",
                  {{"Second note", false}, {"Another record of the notes table.\n", false}});
        db.Exec("COMMIT;");
    } catch (...) {
        // Unwinding has closed the connection by now, as db lives inside the try block.
        unlink(part.c_str());
        throw;
    }
    // Whole or not at all: another gallery that got there first wins.
    if (link(part.c_str(), Path.c_str()) != 0 && errno != EEXIST) {
        const int err = errno;
        unlink(part.c_str());
        throw vcl::EInOutError("Cannot make the demo database " + Path + ": " + std::strerror(err));
    }
    // On success the data now has two names and the temporary one goes. If link found Path taken,
    // it replaced nothing and this removes the unneeded copy.
    unlink(part.c_str());
}

int AttachDemoDatabase(vcl::TComponent* Root) {
    // Collected before the file is made, so that a module without such tables returns 0 and
    // touches no disk. Errors from making the file or opening a table go to the caller.
    std::vector<vcl::TTable*> tables;
    for (int i = 0; i < Root->ComponentCount(); ++i)
        if (auto* t = dynamic_cast<vcl::TTable*>(Root->Components(i)); t && t->DatabaseName().empty())
            tables.push_back(t);
    if (tables.empty()) return 0;
    const vcl::String path = DemoDatabasePath();
    EnsureDemoDatabase(path);
    for (vcl::TTable* t : tables) {
        t->SetDatabaseName(path);
        t->Open();
    }
    return static_cast<int>(tables.size());
}

}  // namespace gallery
