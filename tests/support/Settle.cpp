/*
 * Alternates waiting for the HTTP client with stepping a frame, because handlers may send further
 * requests.
 */
#include "Settle.h"

#include <gtest/gtest.h>

#include "net/HttpClient.h"

namespace eng::test {

void settleRequests(Harness& harness) {
  HttpClient* client = HttpClient::shared();
  for (int i = 0; i < 20 && client->pendingCount() > 0; ++i) {
    ASSERT_TRUE(client->waitIdle());
    harness.stepFrame();
  }
  harness.stepFrame();
}

}  // namespace eng::test
