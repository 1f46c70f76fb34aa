// libpq, loaded when the first PostgreSQL database is opened rather than at
// start: the client library brings TLS, Kerberos and LDAP with it (about
// 5 MiB resident), which a program that uses no PostgreSQL database never
// needs. vcldb does not link libpq; the functions the engine calls are
// defined here and find their counterparts in libpq.so.5 on first use.
// The declarations come from libpq-fe.h, so a signature that does not
// match fails to compile.
#include <libpq-fe.h>

#include "engines/ClientLibrary_p.h"

namespace {

vcl::dbengine::ClientLibrary& Library() {
    static vcl::dbengine::ClientLibrary lib("libpq.so.5", "The PostgreSQL client library");
    return lib;
}

}  // namespace

#define ZEL_LIBPQ(Ret, Name, Params, Args)                        \
    extern "C" Ret Name Params {                                  \
        static const auto fn = Library().Function<Ret(*) Params>(#Name);        \
        return fn Args;                                           \
    }

ZEL_LIBPQ(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand_dbname),
          (keywords, values, expand_dbname))
ZEL_LIBPQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
ZEL_LIBPQ(void, PQfinish, (PGconn * conn), (conn))
ZEL_LIBPQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
ZEL_LIBPQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
ZEL_LIBPQ(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))
ZEL_LIBPQ(PGresult*, PQexecParams,
          (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
           const int* paramLengths, const int* paramFormats, int resultFormat),
          (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
ZEL_LIBPQ(PGresult*, PQprepare,
          (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
          (conn, stmtName, query, nParams, paramTypes))
ZEL_LIBPQ(PGresult*, PQexecPrepared,
          (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
           const int* paramFormats, int resultFormat),
          (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
ZEL_LIBPQ(PGresult*, PQdescribePrepared, (PGconn * conn, const char* stmt), (conn, stmt))
ZEL_LIBPQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
ZEL_LIBPQ(char*, PQresultErrorMessage, (const PGresult* res), (res))
ZEL_LIBPQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
ZEL_LIBPQ(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void* arg),
          (conn, proc, arg))
ZEL_LIBPQ(void, PQclear, (PGresult * res), (res))
ZEL_LIBPQ(int, PQntuples, (const PGresult* res), (res))
ZEL_LIBPQ(int, PQnfields, (const PGresult* res), (res))
ZEL_LIBPQ(int, PQnparams, (const PGresult* res), (res))
ZEL_LIBPQ(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
ZEL_LIBPQ(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
ZEL_LIBPQ(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
ZEL_LIBPQ(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
ZEL_LIBPQ(void, PQfreemem, (void* ptr), (ptr))
ZEL_LIBPQ(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflength),
          (strtext, retbuflength))
ZEL_LIBPQ(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))
ZEL_LIBPQ(void, PQconninfoFree, (PQconninfoOption * connOptions), (connOptions))
