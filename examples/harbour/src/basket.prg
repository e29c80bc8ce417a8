/* Today's basket: name, quantity and unit price of each item. */

FUNCTION Basket()

   RETURN { ;
      { "Apples", 3, 0.50 }, ;
      { "Bread",  1, 2.25 }, ;
      { "Coffee", 2, 4.80 } }
