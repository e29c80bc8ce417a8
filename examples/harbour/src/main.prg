/* Prints the receipt of today's basket. */

#include "shop.ch"

/* The CGI terminal writes plain text, so the receipt can go to a file or
   a pipe. It is linked with gtlib=gtcgi; this line makes it the default. */
REQUEST HB_GT_CGI_DEFAULT

PROCEDURE Main()

   PrintReceipt( Basket() )
   ? "Receipt no. " + StrZero( RECEIPT_NO, 4 )

   RETURN
