// SQLite, loaded when the first SQLite database is opened rather than at
// start: a program that shows a password window and touches no database
// never needs the engine's code. vcldb does not link libsqlite3; the
// functions the engine calls are defined here (hidden, so that they serve
// this library alone and never stand in for an application's own SQLite)
// and find their counterparts in libsqlite3.so.0 on first use. The
// declarations come from sqlite3.h, so a signature that does not match
// fails to compile.
#include <sqlite3.h>

#include "engines/ClientLibrary_p.h"

namespace {

vcl::dbengine::ClientLibrary& Library() {
    static vcl::dbengine::ClientLibrary lib("libsqlite3.so.0", "The SQLite library");
    return lib;
}

}  // namespace

#define ZEL_SQLITE(Ret, Name, Params, Args)                                   \
    extern "C" __attribute__((visibility("hidden"))) Ret Name Params {       \
        static const auto fn = Library().Function<Ret(*) Params>(#Name);                   \
        return fn Args;                                                      \
    }

ZEL_SQLITE(int, sqlite3_open_v2, (const char* filename, sqlite3** ppDb, int flags, const char* zVfs),
           (filename, ppDb, flags, zVfs))
ZEL_SQLITE(int, sqlite3_close, (sqlite3 * db), (db))
ZEL_SQLITE(int, sqlite3_close_v2, (sqlite3 * db), (db))
ZEL_SQLITE(int, sqlite3_extended_result_codes, (sqlite3 * db, int onoff), (db, onoff))
ZEL_SQLITE(int, sqlite3_busy_timeout, (sqlite3 * db, int ms), (db, ms))
ZEL_SQLITE(int, sqlite3_get_autocommit, (sqlite3 * db), (db))
ZEL_SQLITE(const char*, sqlite3_errmsg, (sqlite3 * db), (db))
ZEL_SQLITE(const char*, sqlite3_errstr, (int rc), (rc))
ZEL_SQLITE(void, sqlite3_free, (void* p), (p))
ZEL_SQLITE(int, sqlite3_exec,
           (sqlite3 * db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg, char** errmsg),
           (db, sql, callback, arg, errmsg))
ZEL_SQLITE(int, sqlite3_prepare_v3,
           (sqlite3 * db, const char* zSql, int nByte, unsigned int prepFlags, sqlite3_stmt** ppStmt,
            const char** pzTail),
           (db, zSql, nByte, prepFlags, ppStmt, pzTail))
ZEL_SQLITE(int, sqlite3_step, (sqlite3_stmt * st), (st))
ZEL_SQLITE(int, sqlite3_reset, (sqlite3_stmt * st), (st))
ZEL_SQLITE(int, sqlite3_finalize, (sqlite3_stmt * st), (st))
ZEL_SQLITE(int, sqlite3_clear_bindings, (sqlite3_stmt * st), (st))
ZEL_SQLITE(int, sqlite3_bind_null, (sqlite3_stmt * st, int i), (st, i))
ZEL_SQLITE(int, sqlite3_bind_int64, (sqlite3_stmt * st, int i, sqlite3_int64 v), (st, i, v))
ZEL_SQLITE(int, sqlite3_bind_double, (sqlite3_stmt * st, int i, double v), (st, i, v))
ZEL_SQLITE(int, sqlite3_bind_text64,
           (sqlite3_stmt * st, int i, const char* v, sqlite3_uint64 n, void (*destructor)(void*),
            unsigned char encoding),
           (st, i, v, n, destructor, encoding))
ZEL_SQLITE(int, sqlite3_bind_blob64,
           (sqlite3_stmt * st, int i, const void* v, sqlite3_uint64 n, void (*destructor)(void*)),
           (st, i, v, n, destructor))
ZEL_SQLITE(int, sqlite3_column_count, (sqlite3_stmt * st), (st))
ZEL_SQLITE(int, sqlite3_column_type, (sqlite3_stmt * st, int i), (st, i))
ZEL_SQLITE(int, sqlite3_column_bytes, (sqlite3_stmt * st, int i), (st, i))
ZEL_SQLITE(const unsigned char*, sqlite3_column_text, (sqlite3_stmt * st, int i), (st, i))
ZEL_SQLITE(const void*, sqlite3_column_blob, (sqlite3_stmt * st, int i), (st, i))
ZEL_SQLITE(sqlite3_int64, sqlite3_column_int64, (sqlite3_stmt * st, int i), (st, i))
ZEL_SQLITE(double, sqlite3_column_double, (sqlite3_stmt * st, int i), (st, i))
