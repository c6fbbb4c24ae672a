// The single-instance service's place in the start-up order: first, so that a later copy can hand
// over before anything else starts. The hand-over itself comes with the deep-link work.
#include "uvo/shell/services.h"

namespace uvo::shell {
namespace {

class SingleInstanceService : public Service {
 public:
  std::string name() const override { return "single-instance"; }
  Status initialize(ServiceHost&) override { return Status::success(); }
};

}  // namespace

std::unique_ptr<Service> make_single_instance_service() { return std::make_unique<SingleInstanceService>(); }

}  // namespace uvo::shell
