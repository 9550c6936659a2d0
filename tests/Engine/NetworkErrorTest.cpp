#include "Engine/NetworkError.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// A reply that ended with a given failure, without any network.
class FailedReply final : public QNetworkReply {
public:
    FailedReply(const QString& url, NetworkError code, const QString& text) {
        setUrl(QUrl(url));
        setError(code, text);
    }
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

struct DescriptionCase {
    const char* name;
    QString url;
    QNetworkReply::NetworkError code;
    QString detail; // the network layer's own text
    QString description;
};

class NetworkErrorDescription : public testing::TestWithParam<DescriptionCase> {};

TEST_P(NetworkErrorDescription, NamesTheServerOrTheReason) {
    const DescriptionCase& c = GetParam();
    const ErrorPtr error = NetworkError::fromReply(FailedReply(c.url, c.code, c.detail));
    EXPECT_EQ(error->description(), c.description);
    EXPECT_EQ(userFacingMessage(*error), c.description);
}

INSTANTIATE_TEST_SUITE_P(
    , NetworkErrorDescription,
    testing::Values(
        DescriptionCase{"Refused", "http://127.0.0.1:11434/api/generate",
                        QNetworkReply::ConnectionRefusedError, "Connection refused",
                        "Could not connect to the server at 127.0.0.1:11434."},
        DescriptionCase{"RefusedWithTheSchemesPort", "http://user:secret@ollama.lan/api/generate",
                        QNetworkReply::ConnectionRefusedError, "Connection refused",
                        "Could not connect to the server at ollama.lan:80."},
        DescriptionCase{"HostNotFound", "https://ollama.lan/api/tags",
                        QNetworkReply::HostNotFoundError, "Host ollama.lan not found",
                        "A server at ollama.lan:443 could not be found."},
        DescriptionCase{"TimedOut", "http://[::1]:8080/api/generate", QNetworkReply::TimeoutError,
                        "Socket operation timed out",
                        "The request to the server at [::1]:8080 timed out."},
        DescriptionCase{"CancelledByTheIdleTimeout", "http://127.0.0.1:11434/api/generate",
                        QNetworkReply::OperationCanceledError, "Operation canceled",
                        "The request to the server at 127.0.0.1:11434 timed out."},
        DescriptionCase{"Lost", "http://127.0.0.1:11434/api/generate",
                        QNetworkReply::RemoteHostClosedError, "Connection closed",
                        "The network connection was lost."},
        DescriptionCase{"OtherWithAReason", "http://127.0.0.1:11434/api/generate",
                        QNetworkReply::UnknownContentError,
                        "Decompression failed: incorrect header check",
                        "A network error occurred (Decompression failed: incorrect header check)."},
        DescriptionCase{"OtherWithAnEmptyReason", "http://127.0.0.1:11434/api/generate",
                        QNetworkReply::UnknownContentError, "Decompression failed: ",
                        "A network error occurred (Decompression failed)."}),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });

} // namespace
