/* LineCents( nQty, nPrice ): the price of nQty items in whole cents,
   computed in integers so that the sums have no rounding error. */

#include "hbapi.h"

HB_FUNC( LINECENTS )
{
   HB_MAXINT qty = hb_parnint( 1 );
   double price = hb_parnd( 2 );
   HB_MAXINT cents = ( HB_MAXINT ) ( price * 100.0 + ( price < 0 ? -0.5 : 0.5 ) );

   hb_retnint( qty * cents );
}
