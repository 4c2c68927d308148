#pragma once
// The shipped speech model keeps its mixture weights only in the decoder's
// compact form ("sendump": one byte per weight). Adapting the model to a
// speaker needs them as the training tools read them ("mixture_weights":
// 32-bit floats); this rebuilds that file from the compact one.
#include <QString>

namespace agent {

struct MixtureWeightsShape {
  int features = 0;   // feature streams (3 for the shipped model)
  int codewords = 0;  // Gaussians per codebook (128)
  int senones = 0;    // tied states (5126)
};

class MixtureWeights {
 public:
  // Reads `sendump` and writes `mixtureWeights`: per senone and stream the
  // weights as probabilities that add up to 1. Returns false with *error
  // (the file and what is wrong with it) when the input is no sendump or
  // the output cannot be written whole; *shape gets the sizes read.
  static bool rebuild(const QString& sendump, const QString& mixtureWeights, QString* error,
                      MixtureWeightsShape* shape = nullptr);
};

}  // namespace agent
