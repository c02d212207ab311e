// The broker's address, the topic and the password file, refused with a reason a user can act on.
#include "core/stream/StreamOptions.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavin;

namespace {

TEST(ParseBrokerUrl, TakesMqttAndMqttsWithTheirDefaultPortsAndRefusesTheRest)
{
    const struct {
        const char* url;
        bool tls;
        const char* host;
        int port;  // 0: refused
        const char* why = "";
        const char* shown = nullptr;  // in a message or the log; nullptr: the URL itself
    } cases[] = {
        {"mqtt://broker.plant.local", false, "broker.plant.local", 1883},
        {"mqtt://10.0.0.5:1884/", false, "10.0.0.5", 1884},
        {"mqtts://broker", true, "broker", 8883},
        {"mqtts://[::1]:8884", true, "::1", 8884},
        {"http://broker", false, "", 0, "mqtt://ホスト:ポート"},
        {"broker:1883", false, "", 0, "mqtt://ホスト:ポート"},
        {"mqtt://", false, "", 0, "ホスト名がありません"},
        {"mqtt://broker/plant/a", false, "", 0, "MqttTopic"},
        {"mqtt://broker:70000", false, "", 0, "mqtt://ホスト:ポート"},
        // A password is everything up to the last "@": whatever it holds, none of it is shown.
        {"mqtt://user:secret@broker", false, "", 0, "MqttPasswordFile", "mqtt://***@broker"},
        {"mqtt://bench:se/cret@broker:1883", false, "", 0, "MqttPasswordFile", "mqtt://***@broker:1883"},
        {"mqtt://bench:se@cr@et@broker", false, "", 0, "MqttPasswordFile", "mqtt://***@broker"},
        {"mqtts://bench:se:cr?et#x@broker", false, "", 0, "MqttPasswordFile", "mqtts://***@broker"},
        {"mqtt://bench:100%se%2Fcr%40et@broker", false, "", 0, "MqttPasswordFile", "mqtt://***@broker"},
        {"mqtt://broker/a@b", false, "", 0, "MqttPasswordFile", "mqtt://***@b"},
        {"bench:secret@broker:1883", false, "", 0, "MqttPasswordFile", "***@broker:1883"},
        {"bench:se://cret@broker", false, "", 0, "MqttPasswordFile", "***@broker"},
        // A line break or a NUL would split or cut the log's line.
        {"mqtt://bro\nker", false, "", 0, "制御文字 <0A>", "mqtt://bro<0A>ker"},
        {"mqtt://broker\t", false, "", 0, "制御文字 <09>", "mqtt://broker<09>"},
        {"mqtt://se\rcret@broker", false, "", 0, "制御文字 <0D>", "mqtt://***@broker"},
    };
    for (const auto& c : cases) {
        QString why;
        const auto a = ParseBrokerUrl(c.url, &why);
        EXPECT_EQ(a.has_value(), c.port != 0) << c.url;
        if (a) {
            EXPECT_EQ(a->tls, c.tls) << c.url;
            EXPECT_EQ(a->host, c.host) << c.url;
            EXPECT_EQ(a->port, c.port) << c.url;
        } else {
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.url << ": " << why.toStdString();
        }
        EXPECT_EQ(UrlForText(c.url).toStdString(), c.shown ? c.shown : c.url);
    }
    const QString nul = QString::fromLatin1("mqtt://bro\0ker", 14);
    EXPECT_FALSE(ParseBrokerUrl(nul, nullptr));
    EXPECT_EQ(UrlForText(nul).toStdString(), "mqtt://bro<00>ker");
    EXPECT_EQ(ParseBrokerUrl("mqtts://[::1]:8884", nullptr)->text(), "[::1]:8884");
    EXPECT_EQ(ParseBrokerUrl("mqtt://bröker.example", nullptr)->host, "xn--brker-kua.example");
}

TEST(TopicProblem, RefusesWildcardsTheBrokersOwnTopicsAndEmptiness)
{
    for (const char* good : {"tavin/bench1/COM3", "plant/試験/a b"})
        EXPECT_EQ(TopicProblem(QString::fromUtf8(good)), QString()) << good;
    for (const char* bad : {"", "plant/+/a", "plant/#", "$SYS/x", "plant/"})
        EXPECT_NE(TopicProblem(bad), QString()) << bad;
    EXPECT_TRUE(DefaultTopic("COM3").endsWith("/COM3"));
    EXPECT_TRUE(DefaultTopic("/dev/ttyUSB0").endsWith("/ttyUSB0"));
    EXPECT_EQ(TopicProblem(DefaultTopic("COM3")), QString());
}

TEST(ReadPasswordFile, ReadsTheFirstLineOfAFileOnlyItsOwnerMayRead)
{
    test::TestEnv t;
    t.write("pw", "s3cret\r\nsecond line\n");
    const QByteArray path = QFile::encodeName(t.path("pw"));
    QString password;
    for (const mode_t open : {0644, 0640, 0604, 0620}) {
        ::chmod(path.constData(), open);
        const QString why = ReadPasswordFile(t.path("pw"), &password);
        EXPECT_TRUE(why.contains("chmod 600")) << std::oct << open << ": " << why.toStdString();
        EXPECT_FALSE(why.contains("s3cret"));
    }
    ::chmod(path.constData(), 0600);
    EXPECT_EQ(ReadPasswordFile(t.path("pw"), &password), QString());
    EXPECT_EQ(password, "s3cret");

    t.write("empty", "\n");
    ::chmod(QFile::encodeName(t.path("empty")).constData(), 0600);
    EXPECT_TRUE(ReadPasswordFile(t.path("empty"), &password).contains("空です"));
    EXPECT_TRUE(ReadPasswordFile(t.path("none"), &password).contains("ありません"));
    EXPECT_TRUE(ReadPasswordFile(t.dir.path(), &password).contains("通常のファイルではありません"));
}

}  // namespace
