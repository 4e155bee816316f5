#pragma once
// A QtTest main that first puts the process into a time zone with daylight saving time, so that
// conversions to local time show in the results.
#include <QCoreApplication>
#include <QTest>
#include <cstdlib>
#include <ctime>

#define VELMORA_TEST_MAIN_IN_ZONE(TestClass, zone)                                                           \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        setenv("TZ", zone, 1);                                                                               \
        tzset();                                                                                             \
        QCoreApplication app(argc, argv);                                                                    \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
