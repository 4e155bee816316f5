#include <QtTest>
class TestQuelmExchange : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestQuelmExchange)
#include "tst_quelm_exchange.moc"
