#include "capture/httpfetcher.h"

#include "localhttpserver.h"

#include <QSignalSpy>
#include <QTest>

using Response = LocalHttpServer::Response;
using Routes = QList<std::pair<QByteArray, Response>>;
Q_DECLARE_METATYPE(Routes)

namespace {

Response ok(const QByteArray &body, const QByteArray &type = "text/plain")
{
    Response r;
    r.contentType = type;
    r.body = body;
    return r;
}

// A chain of redirects /r1 -> /r2 -> ... -> /r<count> -> /end.
Routes redirectChain(int count)
{
    Routes routes;
    for (int i = 1; i <= count; ++i) {
        const QByteArray next = i == count ? QByteArray("/end") : "/r" + QByteArray::number(i + 1);
        routes.append({"/r" + QByteArray::number(i), LocalHttpServer::redirect(next)});
    }
    routes.append({"/end", ok("arrived")});
    return routes;
}

} // namespace

class TestHttpFetcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void limits_data();
    void limits();
    void refusesOtherSchemesWithoutARequest();
    void abortSendsNothing();
};

void TestHttpFetcher::limits_data()
{
    QTest::addColumn<Routes>("routes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const QByteArray large(5 * 1024 * 1024, 'x');
    Response unannounced = ok(large);
    unannounced.sendLength = false;
    Response silent;
    silent.silent = true;

    QTest::newRow("answer") << Routes{{"/a", ok("hello", "text/html; charset=x")}} << "/a" << true << 200
                            << QByteArray("hello");
    QTest::newRow("error status is an answer")
        << Routes{} << "/missing" << true << 404 << QByteArray("<html><body>not here</body></html>");
    QTest::newRow("redirect followed") << Routes{{"/a", LocalHttpServer::redirect("/b")}, {"/b", ok("there")}} << "/a"
                                       << true << 200 << QByteArray("there");
    QTest::newRow("five redirects") << redirectChain(5) << "/r1" << true << 200 << QByteArray("arrived");
    QTest::newRow("six redirects refused") << redirectChain(6) << "/r1" << false << 0 << QByteArray();
    QTest::newRow("redirect to file refused")
        << Routes{{"/a", LocalHttpServer::redirect("file:///etc/passwd")}} << "/a" << false << 0 << QByteArray();
    QTest::newRow("redirect to ftp refused")
        << Routes{{"/a", LocalHttpServer::redirect("ftp://127.0.0.1/x")}} << "/a" << false << 0 << QByteArray();
    QTest::newRow("announced 5 MiB cut off") << Routes{{"/big", ok(large)}} << "/big" << false << 0 << QByteArray();
    QTest::newRow("unannounced 5 MiB cut off") << Routes{{"/big", unannounced}} << "/big" << false << 0 << QByteArray();
    QTest::newRow("exactly the cap") << Routes{{"/cap", ok(QByteArray(1024 * 1024, 'y'))}} << "/cap" << true << 200
                                     << QByteArray(1024 * 1024, 'y');
    QTest::newRow("never answers") << Routes{{"/silent", silent}} << "/silent" << false << 0 << QByteArray();
}

void TestHttpFetcher::limits()
{
    QFETCH(Routes, routes);
    QFETCH(QString, path);
    QFETCH(bool, complete);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    LocalHttpServer server;
    QVERIFY(server.isListening());
    for (const auto &[route, response] : routes)
        server.serve(QString::fromLatin1(route), response);
    HttpFetcher fetcher;
    HttpFetcher::Limits limits;
    // The stall timeout shortened so that the silent server is given up quickly.
    limits.timeoutMs = 300;
    fetcher.setLimits(limits);

    std::unique_ptr<HttpTransfer> transfer(fetcher.get(server.url(path)));
    QSignalSpy finished(transfer.get(), &HttpTransfer::finished);
    QVERIFY(finished.wait(5000));
    const auto result = finished.at(0).at(0).value<HttpResult>();
    QVERIFY2(result.complete == complete, qPrintable(result.error));
    QCOMPARE(result.status, status);
    QCOMPARE(result.body.size(), body.size());
    QCOMPARE(result.body, body);
    if (!complete)
        QVERIFY(!result.error.isEmpty());
    QVERIFY(!transfer->isRunning());
    QCOMPARE(finished.size(), 1);
}

void TestHttpFetcher::refusesOtherSchemesWithoutARequest()
{
    HttpFetcher fetcher;
    std::unique_ptr<HttpTransfer> transfer(fetcher.get(QUrl(QStringLiteral("file:///etc/hostname"))));
    QSignalSpy finished(transfer.get(), &HttpTransfer::finished);
    QVERIFY(finished.wait(1000));
    const auto result = finished.at(0).at(0).value<HttpResult>();
    QVERIFY(!result.complete);
    QVERIFY(result.body.isEmpty());
}

void TestHttpFetcher::abortSendsNothing()
{
    LocalHttpServer server;
    Response silent;
    silent.silent = true;
    server.serve(QStringLiteral("/slow"), silent);
    server.serve(QStringLiteral("/quick"), ok("quick"));
    HttpFetcher fetcher;
    std::unique_ptr<HttpTransfer> first(fetcher.get(server.url(QStringLiteral("/slow"))));
    QSignalSpy firstFinished(first.get(), &HttpTransfer::finished);
    QTRY_COMPARE(server.requests, QStringList{QStringLiteral("/slow")});
    first->abort();
    QVERIFY(!first->isRunning());
    // A later transfer runs to its end; the aborted one stays silent meanwhile.
    std::unique_ptr<HttpTransfer> second(fetcher.get(server.url(QStringLiteral("/quick"))));
    QSignalSpy secondFinished(second.get(), &HttpTransfer::finished);
    QVERIFY(secondFinished.wait(5000));
    QCOMPARE(firstFinished.size(), 0);
}

QTEST_GUILESS_MAIN(TestHttpFetcher)
#include "tst_httpfetcher.moc"
