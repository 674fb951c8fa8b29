/*
 * Copies a post's fields out of line, because `KbkPost` is incomplete where the constructor is
 * declared.
 */
#include "app/posts/model/kbk_post.h"

namespace kelvra {

KbkMutablePost::KbkMutablePost(const KbkPost& post) : KbkPostFields(post.fields()) {}

}  // namespace kelvra
